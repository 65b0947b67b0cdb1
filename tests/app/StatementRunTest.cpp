// The main job end to end: the headless batch of scripts/run.sh on copies of
// the application folder, the player started as the launcher starts it, and
// the three printed pages read back with pdftotext -bbox.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace {

struct Word {
    QString text;
    double x, y;
};

QList<Word> pdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// True when the word stands at x, y (points from the top-left, within 3).
bool hasWordAt(const QList<Word>& words, const QString& text, double x, double y) {
    for (const Word& w : words)
        if (w.text == text && std::abs(w.x - x) <= 3 && std::abs(w.y - y) <= 3)
            return true;
    return false;
}

bool hasWord(const QList<Word>& words, const QString& text) {
    for (const Word& w : words)
        if (w.text == text)
            return true;
    return false;
}

class StatementRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        const QDir app(QStringLiteral(KX_TEST_APP_DIR));
        for (const char* f : {"PenwickDemo", "KXPlay5"})
            ASSERT_TRUE(QFile::copy(app.filePath(f), dir->filePath(f))) << f;
        ASSERT_TRUE(QFile::copy(QStringLiteral(KX_TEST_STATEMENT_DIR "/PenwickDB.mdb"),
                                dir->filePath("PenwickDB.mdb")));
        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        player.setProcessEnvironment(env);
        player.setWorkingDirectory(dir->path());
        player.start(dir->filePath("KXPlay5"),
                     {"--batch", QStringLiteral(KX_TEST_STATEMENT_DIR "/statement-demo.batch"),
                      "/R", dir->filePath("PenwickDemo")});
        ASSERT_TRUE(player.waitForFinished(300000));
        output = new QString(
            QString::fromUtf8(player.readAllStandardOutput() + player.readAllStandardError()));
        exitCode = player.exitCode();
    }
    static void TearDownTestSuite() {
        delete dir;
        delete output;
    }
    static QList<Word> page(const char* pdf) { return pdfWords(dir->filePath(pdf)); }

    static QTemporaryDir* dir;
    static QString* output;
    static int exitCode;
};
QTemporaryDir* StatementRun::dir = nullptr;
QString* StatementRun::output = nullptr;
int StatementRun::exitCode = -1;

TEST_F(StatementRun, BatchSavesTheNewStatementAndMovesBetweenStatements) {
    EXPECT_EQ(exitCode, 0) << output->toStdString();
    EXPECT_TRUE(output->contains("Saved statement 2 of 2 for Jonah Whitlock"))
        << output->toStdString();
    EXPECT_TRUE(output->contains("First statement: Mara Quellbrook")) << output->toStdString();
}

// The activity pages: the entered statement's header, and the first
// transaction record whichever statement is current.
TEST_F(StatementRun, ActivityPagesShowTheStatementAndTheTransactionRecord) {
    const QList<Word> activity = page("StatementDetailsDEMO.pdf");
    EXPECT_TRUE(hasWord(activity, "6604-3318-2057"));
    EXPECT_TRUE(hasWord(activity, "07/01/26"));
    EXPECT_TRUE(hasWordAt(activity, "06/01", 44, 276)) << "line 1 in the first row";

    const QList<Word> continued = page("StatementDetailsCntndDEMO.pdf");
    EXPECT_TRUE(hasWord(continued, "6604-3318-2057"));
    EXPECT_TRUE(hasWordAt(continued, "06/20", 44, 276)) << "line 15 in the first row";
    EXPECT_TRUE(hasWord(continued, "4,250.12")) << "line 20's balance";
}

TEST_F(StatementRun, CoverPageShowsTheFixedTextsAndTheEnteredValues) {
    const QList<Word> cover = page("PenwickDEMO.pdf");
    EXPECT_TRUE(hasWordAt(cover, "Questions?", 374, 206));
    for (const char* entered : {"Whitlock", "Premier", "Bend,", "6604-3318-2057", "3,120.45"})
        EXPECT_TRUE(hasWord(cover, entered)) << entered;
}

} // namespace
