// Reading PDFs back in tests: the poppler tools' output, and every word of a
// PDF with its box, as `pdftotext -bbox` reports it.
#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kx::test {

// Runs a tool, expects it to succeed within 30 s, and returns its standard output.
inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfWord {
    int page; // from 1
    QString text;
    double xMin, yMin, xMax, yMax; // points from the page's top-left corner
};

// Every word of a PDF, page by page.
inline QList<PdfWord> PdfWords(const QString& pdf) {
    const QString html =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression re(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> out;
    int page = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == u"<page ") {
            ++page;
            continue;
        }
        out.append(PdfWord{page, m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                           m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

} // namespace kx::test
