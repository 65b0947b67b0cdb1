// KXPlay5: runs a publication (a launcher with its package appended, a bare
// package, or a folder holding RUNTIME.PUB).
#include "generated/ProjectVersion.h"
#include "player/Player.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTextStream>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The version the launcher reads from the player's file (Version.cpp).
extern "C" const std::uint16_t kxPlayerFileVersion[4];

namespace {

const char kUsage[] = "Usage: KXPlay5 [OPTION]... [/R] PUBLICATION [OPTION]... [ARGUMENT]...\n"
                      "Runs a publication.\n"
                      "PUBLICATION is a launcher with its package, a package file, or a folder\n"
                      "holding RUNTIME.PUB and its items.\n"
                      "  --batch FILE   run each line of FILE as a script line after the startup\n"
                      "                 action, then close (exit code 1 on the first error)\n"
                      "  --use-plugin FILE  use this plug-in instead of the publication's\n"
                      "  --timing       write the time to the first page to standard error\n"
                      "  --version      print the player's version\n"
                      "  --help         print this text\n";

// A command-line error: one line naming it, and where help is.
int usageError(const QString& reason) {
    std::fprintf(stderr, "KXPlay5: %s\nTry 'KXPlay5 --help' for more information.\n",
                 qPrintable(reason));
    return 2;
}

// Reads the command line into options before any display is needed, so that
// --help, --version and mistakes are answered on a terminal without one.
// Returns an exit code when the player is to end now, otherwise -1.
int parseCommandLine(int argc, char** argv, kx::player::PlayerOptions* options) {
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // The launcher puts its own arguments after the publication, so the
        // player's options are taken there too; anything else that follows
        // the publication belongs to it.
        const bool player = a == "--batch" || a == "--use-plugin" || a == "--timing";
        if (!options->publication.isEmpty() && !player) {
            continue;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("KXPlay5 (" KX_PROJECT_NAME ") %u.%u.%u\n", kxPlayerFileVersion[0],
                        kxPlayerFileVersion[1], kxPlayerFileVersion[2]);
            return 0;
        }
        if (a == "--timing") {
            options->timing = true;
        } else if ((a == "--batch" || a == "--use-plugin") && i + 1 < argc) {
            (a == "--batch" ? options->batchFile : options->plugin) =
                QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--batch" || a == "--use-plugin") {
            return usageError(QStringLiteral("option '%1' requires a file").arg(a));
        } else if (a.compare("/R", Qt::CaseInsensitive) == 0) {
            continue;
        } else if (a.startsWith("--")) {
            return usageError(QStringLiteral("unrecognized option '%1'").arg(a));
        } else {
            options->publication = a;
        }
    }
    if (options->publication.isEmpty()) {
        return usageError(QStringLiteral("no publication given"));
    }
    return -1;
}

// Without a display Qt would end the process. A batch needs no window, so it
// runs on the offscreen platform; a window-only run is refused in one line.
bool chooseDisplay(const kx::player::PlayerOptions& options) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    if (!options.batchFile.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    std::fputs("KXPlay5: no display (DISPLAY and WAYLAND_DISPLAY are not set); use --batch FILE "
               "to run a publication without one\n",
               stderr);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    kx::player::Player::markProcessStart();
    kx::player::PlayerOptions options;
    if (const int code = parseCommandLine(argc, argv, &options); code >= 0)
        return code;
    if (!chooseDisplay(options))
        return 1;
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));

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
