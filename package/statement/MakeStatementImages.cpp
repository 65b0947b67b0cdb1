// make_statement_images FOLDER: draws the statement application's pictures
// into FOLDER. Runs without a display.

#include "package/statement/StatementImages.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_statement_images FOLDER\n");
        return 2;
    }
    // Painting text needs the font database of a GUI application, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    if (!kx::statement::writeStatementImages(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "make_statement_images: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
