// libxml2's xmllint, the strict parser the markup exports are held to (Qt's
// reader accepts names and characters that XML forbids).
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

namespace kx::test {

struct XmlLintRun {
    bool ok = false; // ran, exit code 0, nothing on stderr
    QByteArray out;
    std::string complaints; // stderr and exit code when not ok
};

// Runs xmllint with args, feeding input on stdin ("-" in args reads it). A
// missing xmllint fails the test: a skip would pass files nobody checked.
inline XmlLintRun RunXmlLint(const QStringList& args, const QByteArray& input = {}) {
    XmlLintRun run;
    QProcess p;
    p.start(QStringLiteral("xmllint"), args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << "xmllint cannot be run (" << p.errorString().toStdString()
                      << "); install libxml2-utils, see scripts/debian-packages.txt";
        run.complaints = "xmllint missing";
        return run;
    }
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    run.out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && err.isEmpty();
    if (!run.ok) {
        run.complaints = err.toStdString() + "(exit code " + std::to_string(p.exitCode()) + ")";
    }
    return run;
}

// xmllint's complaints about a file, "" when it has none.
inline std::string XmlLintComplaints(const std::string& file, bool html = false) {
    QStringList args{QStringLiteral("--noout"), QString::fromStdString(file)};
    if (html) {
        args.prepend(QStringLiteral("--html"));
    }
    return RunXmlLint(args).complaints;
}

} // namespace kx::test

