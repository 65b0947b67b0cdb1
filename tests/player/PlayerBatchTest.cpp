// KXPlay5 run as a program on the test publication in batch mode.
#include "TestPublication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

using kx::player::test::TestPublication;

namespace {

// code stays -1 unless the player ended normally, so a crash can never pass for exit code 0.
struct PlayerRun {
    int code = -1;
    QString out;
    QString err;
};

class PlayerBatchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pub.isValid()); }

    // Writes the batch lines, one per line, over any earlier batch.txt in the publication's
    // folder. It then runs the player and returns its exit code and both output streams. By
    // default the options come before "/R publication"; with optionsAfterPublication they follow
    // it.
    PlayerRun play(const QString& publication, const QStringList& batch,
                   const QStringList& extra = {}, bool optionsAfterPublication = false) {
        const QString file = pub.path("batch.txt");
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(batch.join('\n').toUtf8());
        f.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the player make its window and screenshots without a
        // display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Names the file that pluginLog() later reads back.
        env.insert("KX_TEST_PLUGIN_LOG", pub.path("plugin.log"));
        p.setProcessEnvironment(env);
        // extra options, such as --timing or --use-plugin, follow the batch file option.
        const QStringList options = QStringList{"--batch", file} + extra;
        const QStringList target{"/R", publication};
        // The launcher passes its own arguments after its path.
        p.start(QStringLiteral(KX_PLAYER_EXE),
                optionsAfterPublication ? target + options : options + target);
        // A run that takes longer than a minute fails this expectation instead of hanging the
        // test.
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Returns the lines of plugin.log with empty lines dropped. If the file is missing, open fails
    // and the list is empty.
    QStringList pluginLog() {
        QFile f(pub.path("plugin.log"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    TestPublication pub;
};

// The page starts below the menu bar at the window's bottom edge.
QColor pagePixel(const QImage& shot, int x, int y) {
    return shot.pixelColor(x, shot.height() - 300 + y);
}

} // namespace

// Runs the same batch against a folder publication and a package publication. The batch's Answer
// lines each come before the Click whose dialog they answer.
TEST_F(PlayerBatchTest, RunsFolderAndPackagePublicationsWithEveryCommand) {
    const QString picture = pub.pictureOutside();
    const QString folder = pub.writeFolder();
    const QString package = pub.writePackage();
    for (const QString& publication : {folder, package}) {
        SCOPED_TRACE(publication.toStdString());
        // Removing the log first means each iteration's checks see only that run's plug-in calls.
        QFile::remove(pub.path("plugin.log"));
        const QString shots =
            pub.path(QFileInfo(publication).isDir() ? "shots-folder" : "shots-pkg");
        QDir().mkpath(shots);
        // The first Delete is answered "1" and the second "Cancel", so DelResult ends as "2". The
        // line starting with "." is a remark.
        const PlayerRun r =
            play(publication, {"Assert \"[Started]\" \"=\" \"yes\"",
                               "Assert \"[PubVersion]\" \"=\" \"2.3.4\"",
                               "Assert \"[Entered]\" \"=\" \"W\"",
                               "Echo \"pubdir=[PubDir]\"",
                               "SaveScreenshot \"" + shots + "/welcome.png\"",
                               "Click \"StartPicture\"",
                               "Assert \"[Left]\" \"=\" \"W\"",
                               "Assert \"[Entered]\" \"=\" \"WD\"",
                               "SetVar \"[Form.Name]\" \"Ann\"",
                               "Answer \"1\"",
                               "Click \"Delete\"",
                               "Answer \"Cancel\"",
                               "Click \"Delete\"",
                               "Assert \"[DelResult]\" \"=\" \"2\"",
                               "Answer \"" + picture + "\"",
                               "Click \"Change\"",
                               "Assert \"[Form.Logo]\" \"=\" \"" + picture + "\"",
                               ".a file parameter naming an item gets the item's file",
                               "vrnTestFile \"C:\\Proj\\images\\start.png\" \"[StartFile]\"",
                               "Echo \"start=[StartFile]\"",
                               "Click \"Nested\"",
                               "Assert \"[tst.after]\" \"=\" \"->x\"",
                               "vrnTestVersion \"[Ver]\"",
                               "Assert \"[Ver]\" \"=\" \"584\"",
                               "vrnTestSubs \"[Subs]\"",
                               "Echo \"subs=[Subs]\"",
                               "If \"[Ver]\" \">=\" \"409\"",
                               "  Echo \"calls=[tst.calls]\"",
                               "EndIf",
                               "SaveScreenshot \"" + shots + "/data.png\""});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // For a folder, the folder itself with a trailing slash; for a package, the folder holding
        // it. For example, /t/pub.kxp gives /t/.
        const QString pubDir = QFileInfo(publication).isDir()
                                   ? QFileInfo(publication).absoluteFilePath() + '/'
                                   : QFileInfo(publication).absolutePath() + '/';
        EXPECT_TRUE(r.out.contains("pubdir=" + pubDir)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("subs=OnCall,Varnel_OnError"));
        // The plug-in's call record has start with the publication folder, delete with the name
        // set earlier, then sub with x from the Nested button.
        EXPECT_TRUE(r.out.contains("calls=start," + pubDir + ";delete,Ann;sub,x"))
            << r.out.toStdString();
        // Takes the text after the first "start=" up to the end of that line.
        const QString start = r.out.section("start=", 1).section('\n', 0, 0);
        EXPECT_TRUE(start.endsWith("start.png")) << start.toStdString();
        // Extracted items are gone after the run; folder items stay where they are.
        EXPECT_EQ(QFileInfo::exists(start), QFileInfo(publication).isDir());

        const QImage welcome(shots + "/welcome.png");
        ASSERT_FALSE(welcome.isNull());
        EXPECT_EQ(welcome.width(), 400);
        EXPECT_EQ(pagePixel(welcome, 390, 290), QColor(0, 0, 160)); // wallpaper
        EXPECT_EQ(pagePixel(welcome, 70, 225), QColor(0, 200, 0));  // start picture
        EXPECT_EQ(pagePixel(welcome, 200, 100), QColor(255, 0, 0)); // the line
        const QImage data(shots + "/data.png");
        ASSERT_FALSE(data.isNull());
        EXPECT_EQ(pagePixel(data, 390, 290), QColor(192, 192, 192)); // page colour
        EXPECT_EQ(pagePixel(data, 250, 140), QColor(200, 0, 0));     // the chosen logo

        const QStringList log = pluginLog();
        // At least eight lines: the seven opening calls checked next, then "message 2", then a
        // last line whose text after its first five characters is a path.
        ASSERT_GE(log.size(), 8);
        EXPECT_EQ(log.mid(0, 7),
                  QStringList({"init window", "register", "script processor", "interface access",
                               "stream access", "message 1", "action start"}));
        EXPECT_EQ(log[log.size() - 2], "message 2");
        const QString pluginFile = log.last().mid(5);
        // The plug-in file named there still exists only for a folder publication.
        EXPECT_EQ(QFileInfo::exists(pluginFile), QFileInfo(publication).isDir())
            << pluginFile.toStdString();
    }
}

TEST_F(PlayerBatchTest, StopsAtTheFirstFailureWithExitCodeOne) {
    const QString folder = pub.writeFolder();
    struct Case {
        QStringList batch;
        int code;
        const char* err;
    };
    // Each case has a batch, the expected exit code and text that stderr must contain. Both Exit
    // cases end with code 0 and an empty expected text, which every stderr contains; they still
    // must not echo "after".
    const Case cases[] = {
        {{"vrnTestFail \"Invalid database ID: X\"", "Echo \"after\""},
         1,
         "Invalid database ID: X\n"},
        {{"Echo \"x\"", "Frobnicate"}, 1, "line 2: Unknown command \"Frobnicate\""},
        {{"Assert \"[Started]\" \"=\" \"no\"", "Echo \"after\""}, 1, "Assert failed"},
        {{"Click \"StartPicture\"", "Click \"Delete\"", "Echo \"after\""}, 1, "needs an answer"},
        {{"GotoPage \"Nowhere\"", "Echo \"after\""}, 1, "no page named \"Nowhere\""},
        {{"vrnTestRun \"Frobnicate\"", "Echo \"after\""}, 1, "Unknown command \"Frobnicate\""},
        {{"vrnTestModal \"Preview\"", "Echo \"after\""}, 1, "\"Preview\" waited for an answer"},
        {{"Exit \"Bye\" \"Sure?\"", "Echo \"after\""}, 0, ""},
        {{"vrnTestRun \"Exit\"", "Echo \"after\""}, 0, ""},
    };
    for (const Case& c : cases) {
        // Each case runs twice, with the options before and after the publication, so both
        // argument orders report failures the same way.
        for (bool after : {false, true}) {
            SCOPED_TRACE(c.batch.join(" / ").toStdString() + (after ? " (options after)" : ""));
            const PlayerRun r = play(folder, c.batch, {}, after);
            EXPECT_EQ(r.code, c.code) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
            // Nothing after the failing or exiting line may run.
            EXPECT_FALSE(r.out.contains("after"));
        }
    }
}

TEST_F(PlayerBatchTest, WaitsForAWindowOfWorkUnderWay) {
    // Like a long report's progress: modal for longer than the batch run's
    // watch over windows that wait for an answer, and closing by itself.
    const PlayerRun r = play(pub.writeFolder(),
                             {"vrnTestWorking \"Preparing Report\"", "Echo \"after\""}, {}, false);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("after")) << r.out.toStdString();
}

// Publications that cannot be opened end with exit code 2 before the batch runs, so "ran" must
// never be echoed.
TEST_F(PlayerBatchTest, RefusesBadPublicationsWithAMessage) {
    QString script = TestPublication::source();
    const QString good = pub.writePackage();
    QFile damaged(pub.path("damaged"));
    {
        QFile in(good);
        in.open(QIODevice::ReadOnly);
        damaged.open(QIODevice::WriteOnly);
        // chopped(5) drops the package's last five bytes.
        damaged.write(in.readAll().chopped(5)); // trailer cut off
        damaged.close();
    }
    const QString noPlugin = pub.writePackage(false);
    // Separate TestPublication objects give the edited scripts their own folders, apart from
    // pub's.
    TestPublication unknown;
    const QString unknownCommand = unknown.writeFolder(QString(script).replace(
        "ObjAction=GotoPage \"Welcome\"", "ObjAction=GotoPageX \"Welcome\""));
    TestPublication broken;
    const QString brokenLine =
        broken.writeFolder(QString(script).replace("NewPage=Empty", "NewPage Empty"));
    struct Case {
        QString publication;
        const char* err;
    };
    const Case cases[] = {
        {pub.path("damaged"), "holds no readable publication package"},
        {noPlugin, "holds no plug-in item"},
        {unknownCommand, "Unknown command \"GotoPageX\""},
        {brokenLine, "RUNTIME.PUB line "},
        {pub.path("missing"), "does not exist"},
        {pub.path(), "holds no readable RUNTIME.PUB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.publication.toStdString());
        const PlayerRun r = play(c.publication, {"Echo \"ran\""});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("ran"));
    }
    // The unknown command's message names its line of RUNTIME.PUB.
    const PlayerRun r = play(unknownCommand, {});
    const int line =
        static_cast<int>(
            script.left(script.indexOf("ObjAction=GotoPage \"Welcome\"")).count('\n')) +
        1;
    EXPECT_TRUE(r.err.contains(QStringLiteral("RUNTIME.PUB line %1").arg(line)))
        << r.err.toStdString();
}

// With the plug-in file removed, startup fails with code 2 because the startup action calls
// vrnTestRecord. The same folder then runs once --use-plugin names the plug-in.
TEST_F(PlayerBatchTest, UsesAPluginGivenOnTheCommandLine) {
    const QString folder = pub.writeFolder();
    QFile::remove(folder + "/TestPlugin.kxr");
    const PlayerRun without = play(folder, {});
    EXPECT_EQ(without.code, 2); // the startup action's plug-in action is unknown
    EXPECT_TRUE(without.err.contains("Unknown command \"vrnTestRecord\""))
        << without.err.toStdString();
    const PlayerRun with = play(folder, {"vrnTestVersion \"[V]\"", "Echo \"v=[V]\""},
                                {"--use-plugin", QStringLiteral(KX_TEST_PLUGIN)});
    EXPECT_EQ(with.code, 0) << with.err.toStdString();
    EXPECT_TRUE(with.out.contains("v=584"));
}

TEST_F(PlayerBatchTest, ReportsTheTimeToTheFirstPage) {
    // --timing reports on stderr; an empty batch is enough for the first page to be shown.
    const PlayerRun r = play(pub.writeFolder(), {}, {"--timing"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains(QRegularExpression("first page shown after \\d+ ms")))
        << r.err.toStdString();
}
