// KXPlay5: runs a publication (a launcher with its package appended, a bare
// package, or a folder holding RUNTIME.PUB).
#include "player/Player.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {

const char kUsage[] = "Usage: KXPlay5 [options] [/R] PUBLICATION [options] [arguments...]\n"
                      "PUBLICATION is a launcher with its package, a package file, or a folder\n"
                      "holding RUNTIME.PUB and its items.\n"
                      "  --batch FILE   run each line of FILE as a script line after the startup\n"
                      "                 action, then close (exit code 1 on the first error)\n"
                      "  --use-plugin FILE  use this plug-in instead of the publication's\n"
                      "  --timing       write the time to the first page to standard error\n"
                      "  --version      print the player's version\n"
                      "  --help         print this text\n";

} // namespace

int main(int argc, char** argv) {
    kx::player::Player::markProcessStart();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));

    kx::player::PlayerOptions options;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // The launcher puts its own arguments after the publication, so the
        // player's options are taken there too; anything else that follows
        // the publication belongs to it.
        const bool player = a == "--batch" || a == "--use-plugin" || a == "--timing";
        if (!options.publication.isEmpty() && !player) {
            continue;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::fputs("KXPlay5 5.8.4\n", stdout);
            return 0;
        }
        if (a == "--timing") {
            options.timing = true;
        } else if ((a == "--batch" || a == "--use-plugin") && i + 1 < args.size()) {
            (a == "--batch" ? options.batchFile : options.plugin) = args[++i];
        } else if (a == "--batch" || a == "--use-plugin") {
            std::fprintf(stderr, "KXPlay5: %s needs a file\n", qPrintable(a));
            return 2;
        } else if (a.compare("/R", Qt::CaseInsensitive) == 0) {
            continue;
        } else if (a.startsWith("--")) {
            std::fprintf(stderr, "KXPlay5: unknown option %s\n%s", qPrintable(a), kUsage);
            return 2;
        } else {
            options.publication = a;
        }
    }
    if (options.publication.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    kx::player::Player player(options);
    if (!player.start()) {
        return 2;
    }
    if (!options.batchFile.isEmpty()) {
        int code = 0;
        QObject::connect(&player, &kx::player::Player::finished, &app,
                         [&app](int c) { app.exit(c); });
        QTimer::singleShot(0, &app, [&] { app.exit(code = player.runBatch()); });
        return app.exec();
    }
    QObject::connect(&player, &kx::player::Player::finished, &app, [&app](int c) { app.exit(c); });
    return app.exec();
}
