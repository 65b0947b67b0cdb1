// make_statement_images FOLDER: draws the statement application's pictures
// into FOLDER.
// make_statement_images --icons FOLDER NAME: writes the application icon in
// the icon theme's sizes as FOLDER/<n>x<n>/apps/NAME.png.
// Runs without a display.

#include "package/statement/StatementImages.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool icons = argc == 4 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: make_statement_images FOLDER\n"
                             "       make_statement_images --icons FOLDER NAME\n");
        return 2;
    }
    // Painting text needs the font database of a GUI application, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    const bool written =
        icons ? kx::statement::writeStatementIcons(QString::fromLocal8Bit(argv[2]),
                                                   QString::fromLocal8Bit(argv[3]), &error)
              : kx::statement::writeStatementImages(QString::fromLocal8Bit(argv[1]), &error);
    if (!written) {
        std::fprintf(stderr, "make_statement_images: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
