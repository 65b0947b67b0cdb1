// A second process that uses a database file: opens the connection string
// given as its argument, answers "open" (or "error: <text>"), then runs each
// line of its input as a statement and answers "ok" or "error: <text>".
// Ends, closing the connection, at the end of its input.
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <connection string>\n", argv[0]);
        return 2;
    }
    kx::data::Connection c;
    try {
        c.open(QString::fromUtf8(argv[1]));
    } catch (const kx::data::DataError& e) {
        std::printf("error: %s\n", e.message().toUtf8().constData());
        return 0;
    }
    std::printf("open\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            c.execute(QString::fromStdString(line));
            std::printf("ok\n");
        } catch (const kx::data::DataError& e) {
            std::printf("error: %s\n", e.message().toUtf8().constData());
        }
        std::fflush(stdout);
    }
    c.close();
    return 0;
}
