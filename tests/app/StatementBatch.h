// The statement application's headless batch as the end-to-end tests run
// it, and looking for words on the pages it prints.
#pragma once

#include "tests/support/PdfText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QString>

#include <cmath>

namespace kx::test {

// True when the word stands at x, y (points from the top-left, within 3).
inline bool HasWordAt(const QList<PdfWord>& words, const QString& text, double x, double y) {
    for (const PdfWord& w : words)
        if (w.text == text && std::abs(w.xMin - x) <= 3 && std::abs(w.yMin - y) <= 3)
            return true;
    return false;
}

inline bool HasWord(const QList<PdfWord>& words, const QString& text) {
    for (const PdfWord& w : words)
        if (w.text == text)
            return true;
    return false;
}

inline QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The demo batch of the build (demoBatch), then the first (sample)
// statement's cover, which has a logo, as CoverWithLogo.pdf, and last the
// screenshot file marker, which tells a watcher that the batch is done.
inline QString StatementTestBatch(const QString& demoBatch, const QString& marker) {
    const QString demo = ReadAll(demoBatch);
    QString coverLine;
    for (const QString& line : demo.split('\n'))
        if (line.startsWith("vrnPrintReport") && line.contains("PenwickDEMO.pdf"))
            coverLine = line;
    EXPECT_FALSE(coverLine.isEmpty()) << "the demo batch prints no cover page";
    coverLine.replace("PenwickDEMO.pdf", "CoverWithLogo.pdf");
    QString batch = demo;
    if (!batch.endsWith('\n'))
        batch += '\n';
    batch += "vrnFirst \"PWKDB\" \"StatementDetails\"\n"
             "Assert \"[PWKDB.StatementDetails.ClientName]\" \"=\" \"Mara Quellbrook\"\n" +
             coverLine + "\nSaveScreenshot \"[PubDir]" + marker + "\"\n";
    return batch;
}

} // namespace kx::test
