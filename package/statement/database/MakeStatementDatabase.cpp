// make_statement_database --output FILE (--password-from-script RUNTIME.PUB | --password-stdin)
//
// Writes the statement application's database, encrypted with the password
// that the publication script's startup action passes to the plug-in, or with
// the first line read from standard input. The password never appears on the
// command line, so build files and process lists do not show it.

#include "package/statement/database/StatementDatabase.h"

#include <QGuiApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int usage() {
    std::fputs("usage: make_statement_database --output FILE "
               "(--password-from-script RUNTIME.PUB | --password-stdin)\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QString output, script;
    bool fromStdin = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--output" && i + 1 < argc)
            output = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--password-from-script" && i + 1 < argc)
            script = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--password-stdin")
            fromStdin = true;
        else
            return usage();
    }
    if (output.isEmpty() || script.isEmpty() == !fromStdin)
        return usage();

    // The sample logo is painted with Qt's raster engine; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QString password, error;
    if (fromStdin) {
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        password = QString::fromStdString(line);
    } else if (!kx::statement::passwordFromScript(script, &password, &error)) {
        std::fprintf(stderr, "make_statement_database: %s\n", qPrintable(error));
        return 1;
    }
    if (!kx::statement::writeStatementDatabase(output, password, &error)) {
        std::fprintf(stderr, "make_statement_database: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
