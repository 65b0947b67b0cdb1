// kxreport: turns a report source into a report file and back, so that
// reports can be written and reviewed as text.
#include "generated/ProjectVersion.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportMessages.h"
#include "platform/report/ReportSource.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <cstring>

using namespace kx::report;

namespace {

// Printed on standard output for --help. Errors only point to it.
const char kUsage[] = "Usage: kxreport compile SOURCE REPORT-FILE\n"
                      "       kxreport decompile REPORT-FILE [SOURCE]\n"
                      "       kxreport check REPORT-FILE\n"
                      "Turns a report source (UTF-8 text) into a report file and back.\n"
                      "\n"
                      "  compile     write the report file of a source\n"
                      "  decompile   write the source of a report file (to standard output\n"
                      "              when no SOURCE is given)\n"
                      "  check       read a report file and print its version and page count\n"
                      "  --help      print this text and exit\n"
                      "  --version   print the version and exit\n";

// A command-line error: one line naming it, and where help is.
int usageError(const char* reason, const char* what = "") {
    // Each argument error takes one line on standard error, followed by the pointer to --help.
    std::fprintf(stderr, "kxreport: %s%s\nTry 'kxreport --help' for more information.\n", reason,
                 what);
    // Status 2 tells argument errors apart from failures of the work itself, which return 1.
    return 2;
}

// Reports the failure to open on standard error and leaves *bytes untouched in that case.
bool readAll(const QString& path, QByteArray* bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kxreport: cannot open %s: %s\n", qPrintable(path),
                     qPrintable(f.errorString()));
        return false;
    }
    *bytes = f.readAll();
    return true;
}

// Maps each status of readReportFile to a message of its own; the detail text is shown only for a
// damaged file.
bool loadFile(const QString& path, Report* report) {
    QByteArray bytes;
    if (!readAll(path, &bytes)) {
        return false;
    }
    QString detail;
    switch (readReportFile(bytes, report, &detail)) {
    case FileStatus::Loaded:
        return true;
    case FileStatus::NoHeader:
        std::fprintf(stderr,
                     "kxreport: %s: not a report file (no \"VRN\" header of version 1 or 2)\n",
                     qPrintable(path));
        return false;
    case FileStatus::Damaged:
        std::fprintf(stderr, "kxreport: %s: %s (%s)\n", qPrintable(path), kInvalidReportFile,
                     qPrintable(detail));
        return false;
    }
    // Reached only for a status outside the three cases above.
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // --help and --version are recognised only as the first argument, and before the command is
    // checked.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("kxreport (" KX_PROJECT_NAME ") " KX_PROJECT_VERSION "\n", stdout);
        return 0;
    }
    if (argc < 2) {
        return usageError("missing command");
    }
    // The command is checked before the argument count, so "kxreport foo" reports an unknown
    // command rather than a missing file.
    if (std::strcmp(argv[1], "compile") != 0 && std::strcmp(argv[1], "decompile") != 0 &&
        std::strcmp(argv[1], "check") != 0) {
        return usageError("unknown command ", argv[1]);
    }
    if (argc < 3) {
        return usageError("missing report file for ", argv[1]);
    }
    const QString command = QString::fromLocal8Bit(argv[1]);
    const QString in = QString::fromLocal8Bit(argv[2]);
    // compile needs exactly SOURCE and REPORT-FILE; any other count falls through to the final
    // usage error.
    if (command == u"compile" && argc == 4) {
        QByteArray bytes;
        if (!readAll(in, &bytes)) {
            return 1;
        }
        // A decoder is used so that hasError reveals invalid UTF-8 anywhere in the file instead of
        // letting it pass as replacement characters.
        QStringDecoder dec(QStringDecoder::Utf8);
        const QString text = dec.decode(bytes);
        if (dec.hasError()) {
            std::fprintf(stderr, "kxreport: %s is not UTF-8 text\n", qPrintable(in));
            return 1;
        }
        Report report;
        SourceError err;
        if (!parseReportSource(text, &report, &err)) {
            // The source path and a colon come first, followed by whatever err.toString() gives.
            std::fprintf(stderr, "%s:%s\n", qPrintable(in), qPrintable(err.toString()));
            return 1;
        }
        QString error;
        if (!saveReportFile(QString::fromLocal8Bit(argv[3]), report, &error)) {
            std::fprintf(stderr, "kxreport: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (command == u"decompile" && (argc == 3 || argc == 4)) {
        Report report;
        if (!loadFile(in, &report)) {
            return 1;
        }
        const QByteArray text = writeReportSource(report, true).toUtf8();
        if (argc == 3) {
            std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
            return 0;
        }
        QFile out(QString::fromLocal8Bit(argv[3]));
        // The output is truncated first, and a short write is reported as a failure with status 1.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(text) != text.size()) {
            std::fprintf(stderr, "kxreport: cannot write %s: %s\n", argv[3],
                         qPrintable(out.errorString()));
            return 1;
        }
        return 0;
    }
    if (command == u"check" && argc == 3) {
        Report report;
        if (!loadFile(in, &report)) {
            return 1;
        }
        // pages.size() is a qsizetype, so it is cast to match %lld on every platform.
        std::printf("%s: version %d, %lld page(s)\n", qPrintable(in), report.fileVersion,
                    static_cast<long long>(report.pages.size()));
        return 0;
    }
    // Reached by a known command with the wrong number of arguments, such as "kxreport check a b".
    return usageError("wrong number of arguments for ", argv[1]);
}
