// The main job end to end: the headless batch of scripts/run.sh on copies of
// the application folder, started once by the player as the launcher starts
// it and once through the launcher PenwickDemo itself, which hands the player
// its arguments and exits at once; the printed pages are read back with
// pdftotext -bbox and pdftoppm.
#include "tests/app/StatementBatch.h"
#include "tests/support/PdfText.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <csignal>
#include <map>
#include <memory>
#include <ostream>

namespace {

using kx::test::HasWord;
using kx::test::HasWordAt;
using kx::test::PdfWord;
using kx::test::ReadAll;

enum class Start { Player, Launcher };

void PrintTo(Start how, std::ostream* os) {
    *os << (how == Start::Player ? "player" : "launcher");
}

const char* const kMarker = "run-complete.png";

QString testBatch() {
    return kx::test::StatementTestBatch(
        QStringLiteral(KX_TEST_STATEMENT_DIR "/statement-demo.batch"), kMarker);
}

// Process ids of players running the publication at launcherPath.
QList<qint64> playersOf(const QString& launcherPath) {
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& e : entries) {
        bool number = false;
        const qint64 pid = e.toLongLong(&number);
        if (!number)
            continue;
        QFile f("/proc/" + e + "/cmdline");
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = f.readAll().split('\0');
        if (!args.isEmpty() && args.first().endsWith("KXPlay5") &&
            args.contains(QFile::encodeName(launcherPath)))
            pids.append(pid);
    }
    return pids;
}

// One run of the batch on a fresh copy of the application folder.
struct BatchRun {
    QTemporaryDir app;  // PenwickDemo, KXPlay5, PenwickDB.mdb and what the run writes
    QTemporaryDir work; // batch file, logs, settings folder
    QString output;     // standard output and error
    int exitCode = -1;  // the player's (direct start) or the launcher's
    bool launcherReturnedFirst = false;
    QString problem; // why the run did not complete

    QString path(const QString& name) const { return app.filePath(name); }
};

void prepare(BatchRun& run) {
    const QDir built(QStringLiteral(KX_TEST_APP_DIR));
    for (const char* f : {"PenwickDemo", "KXPlay5"}) {
        if (!QFile::copy(built.filePath(f), run.path(f)))
            run.problem += QStringLiteral("cannot copy %1; ").arg(f);
    }
    if (!QFile::copy(QStringLiteral(KX_TEST_STATEMENT_DIR "/PenwickDB.mdb"),
                     run.path("PenwickDB.mdb")))
        run.problem += "cannot copy PenwickDB.mdb; ";
    QFile batch(run.work.filePath("statement.batch"));
    if (!batch.open(QIODevice::WriteOnly) || batch.write(testBatch().toUtf8()) < 0)
        run.problem += "cannot write the batch; ";
}

QProcessEnvironment environment(const BatchRun& run) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // No program folder setting of this machine's user may pick another player.
    env.insert("XDG_CONFIG_HOME", run.work.filePath("config"));
    return env;
}

void runPlayer(BatchRun& run) {
    QProcess player;
    player.setProcessEnvironment(environment(run));
    player.setWorkingDirectory(run.app.path());
    player.start(run.path("KXPlay5"),
                 {"--batch", run.work.filePath("statement.batch"), "/R", run.path("PenwickDemo")});
    if (!player.waitForFinished(300000))
        run.problem += "the player did not finish; ";
    run.output = QString::fromUtf8(player.readAllStandardOutput() + player.readAllStandardError());
    run.exitCode = player.exitCode();
}

// The launcher starts the player detached: its output goes to files the
// player inherits, and the end of the batch is told by its last line's file.
void runLauncher(BatchRun& run) {
    const QString out = run.work.filePath("stdout.txt");
    const QString err = run.work.filePath("stderr.txt");
    const QString marker = run.path(kMarker);
    QProcess launcher;
    launcher.setProcessEnvironment(environment(run));
    launcher.setWorkingDirectory(run.work.path());
    launcher.setStandardOutputFile(out);
    launcher.setStandardErrorFile(err);
    launcher.start(run.path("PenwickDemo"), {"--batch", run.work.filePath("statement.batch")});
    if (!launcher.waitForFinished(30000)) {
        run.problem += "the launcher did not return; ";
        return;
    }
    run.exitCode = launcher.exitCode();
    run.launcherReturnedFirst = !QFile::exists(marker);

    QDeadlineTimer batchDone(60000);
    while (QImage(marker).isNull() && !batchDone.hasExpired())
        QThread::msleep(200);
    if (QImage(marker).isNull())
        run.problem += "the batch did not reach its last line within 60 s; ";

    // After the last line the player closes; leave it the time, then end a
    // player of this run that still hangs.
    QDeadlineTimer closed(30000);
    while (!playersOf(run.path("PenwickDemo")).isEmpty() && !closed.hasExpired())
        QThread::msleep(200);
    for (qint64 pid : playersOf(run.path("PenwickDemo"))) {
        run.problem += "the player did not close; ";
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    run.output = ReadAll(out) + ReadAll(err);
}

const BatchRun& runOf(Start how) {
    static std::map<Start, std::unique_ptr<BatchRun>> runs;
    std::unique_ptr<BatchRun>& run = runs[how];
    if (!run) {
        run = std::make_unique<BatchRun>();
        prepare(*run);
        if (run->problem.isEmpty()) {
            if (how == Start::Player)
                runPlayer(*run);
            else
                runLauncher(*run);
        }
    }
    return *run;
}

class StatementRun : public ::testing::TestWithParam<Start> {
protected:
    const BatchRun& run() { return runOf(GetParam()); }
    QList<PdfWord> page(const char* pdf) {
        const QString path = run().path(pdf);
        EXPECT_TRUE(QFile::exists(path)) << pdf << " was not written";
        return QFile::exists(path) ? kx::test::PdfWords(path) : QList<PdfWord>();
    }
    // The first page rendered at 72 dpi, one pixel a point.
    QImage rendered(const char* pdf) {
        const QString prefix = run().work.filePath(QString::fromLatin1(pdf) + "-page");
        kx::test::RunTool(
            QStringLiteral("pdftoppm"),
            {"-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", run().path(pdf), prefix});
        return QImage(prefix + ".png");
    }
};

TEST_P(StatementRun, BatchSavesTheNewStatementAndMovesBetweenStatements) {
    const BatchRun& r = run();
    ASSERT_TRUE(r.problem.isEmpty()) << r.problem.toStdString() << r.output.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("Saved statement 2 of 2 for Jonah Whitlock"))
        << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("First statement: Mara Quellbrook")) << r.output.toStdString();
}

// The launcher does not wait for the player: it has returned before the
// batch's last line wrote its file.
TEST(StatementRunThroughLauncher, LauncherReturnsBeforeThePlayerHasRunTheBatch) {
    const BatchRun& r = runOf(Start::Launcher);
    ASSERT_TRUE(r.problem.isEmpty()) << r.problem.toStdString() << r.output.toStdString();
    EXPECT_TRUE(r.launcherReturnedFirst);
}

// The activity pages: the entered statement's header, and the first
// transaction record whichever statement is current.
TEST_P(StatementRun, ActivityPagesShowTheStatementAndTheTransactionRecord) {
    const QList<PdfWord> activity = page("StatementDetailsDEMO.pdf");
    EXPECT_TRUE(HasWord(activity, "6604-3318-2057"));
    EXPECT_TRUE(HasWord(activity, "07/01/26"));
    EXPECT_TRUE(HasWordAt(activity, "06/01", 44, 276)) << "line 1 in the first row";

    const QList<PdfWord> continued = page("StatementDetailsCntndDEMO.pdf");
    EXPECT_TRUE(HasWord(continued, "6604-3318-2057"));
    EXPECT_TRUE(HasWordAt(continued, "06/20", 44, 276)) << "line 15 in the first row";
    EXPECT_TRUE(HasWord(continued, "4,250.12")) << "line 20's balance";
}

TEST_P(StatementRun, CoverPageShowsTheFixedTextsAndTheEnteredValues) {
    const QList<PdfWord> cover = page("PenwickDEMO.pdf");
    EXPECT_TRUE(HasWordAt(cover, "Questions?", 374, 206));
    for (const char* entered : {"Whitlock", "Premier", "Bend,", "6604-3318-2057", "3,120.45"})
        EXPECT_TRUE(HasWord(cover, entered)) << entered;
    const QList<PdfWord> sample = page("CoverWithLogo.pdf");
    EXPECT_TRUE(HasWordAt(sample, "Questions?", 374, 206));
    EXPECT_FALSE(HasWord(sample, "Whitlock")) << "the first statement's cover names the new one";
}

// The logo box (459, 45, 108 x 117 points) of the new statement, which has
// no logo, is white; the sample statement's logo prints in the same box.
TEST_P(StatementRun, CoverWithoutALogoPrintsAWhiteBox) {
    const QRect box(461, 47, 104, 113); // inside the box's edges
    auto nonWhite = [&](const QImage& page) {
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (page.pixelColor(x, y) != QColor(Qt::white))
                    ++count;
        return count;
    };
    const QImage without = rendered("PenwickDEMO.pdf");
    const QImage with = rendered("CoverWithLogo.pdf");
    ASSERT_FALSE(without.isNull());
    ASSERT_FALSE(with.isNull());
    ASSERT_EQ(without.size(), QSize(612, 792)) << "Letter at 72 dpi";
    EXPECT_EQ(nonWhite(without), 0);
    EXPECT_GT(nonWhite(with), box.width() * box.height() / 20) << "the sample logo is missing";
}

INSTANTIATE_TEST_SUITE_P(Started, StatementRun, ::testing::Values(Start::Player, Start::Launcher),
                         [](const ::testing::TestParamInfo<Start>& info) {
                             return info.param == Start::Player ? "ByPlayer" : "ThroughLauncher";
                         });

} // namespace
