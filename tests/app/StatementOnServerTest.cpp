// The statement application on a database server: the statement database is
// copied to a fresh database on the throwaway PostgreSQL (and MariaDB) with kxmigrate, the
// publication script is made with that connection text in place of the
// database file (nothing else of the application changes), and the headless
// batch adds and saves a statement and prints the three pages from there.
#include "platform/data/Connection.h"
#include "tests/app/StatementBatch.h"
#include "tests/support/PdfText.h"
#include "tests/support/ServerDatabase.h"
#include "tests/support/Services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

using kx::test::HasWord;
using kx::test::HasWordAt;
using kx::test::PdfWord;

const char* const kMarker = "run-complete.png";

// Holds everything one server's run produces, shared by all tests of that server. The exit codes
// stay -1 until the program has run.
struct ServerRun {
    std::unique_ptr<kx::test::ServerDatabase> server;
    QTemporaryDir app;  // the publication folder: script, pictures, reports, plug-in
    QTemporaryDir work; // the database file's copy, the batch, the connection file
    int migrateExit = -1;
    QString migrateOutput;
    int playerExit = -1;
    QString playerOutput;
    QString problem; // why the run could not be made

    QString path(const QString& name) const { return app.filePath(name); }
};

// Returns standard output followed by standard error, so the two streams are not interleaved. The
// exit code is -1 when the program crashed or was killed after the 300000 ms (five-minute) wait.
QString runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   int* exitCode, const QString& folder = {}) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    // Closing standard input means a program that reads it sees end of file instead of waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Copies only the plain files of the folder, not subfolders, and stops at the first copy that
// fails; QFile::copy fails when the target already exists.
bool copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files))
        if (!QFile::copy(f.filePath(), to + '/' + f.fileName()))
            return false;
    return true;
}

// What the demo batch leaves out: a logo chosen from a picture file, the
// other record buttons, and a statement added and deleted again.
QString moreFlows(const QString& logoFile) {
    // The record counts echoed here are checked by TheBatchSavesTheNewStatementOnTheServer: three
    // statements before the delete and two after it.
    return QStringLiteral(
               "GotoPage \"Bank Details\"\n"
               "Click \"PBLast\"\n"
               "Assert \"[PWKDB.StatementDetails.ClientName]\" \"=\" \"Jonah Whitlock\"\n"
               "Answer \"%1\"\n"
               "Click \"PBLogoChange\"\n"
               "Click \"PBPrev\"\n"
               "Assert \"[PWKDB.StatementDetails.ClientName]\" \"=\" \"Mara Quellbrook\"\n"
               "Click \"PBAdd\"\n"
               "SetVar \"[PWKDB.StatementDetails.ClientName]\" \"To be deleted\"\n"
               "vrnSaveEdits \"PWKDB\" \"StatementDetails\"\n"
               "Echo \"Before deleting: [PWKDB.StatementDetails.$RecCount]\"\n"
               "Answer \"1\"\n"
               "Click \"PBDelete\"\n"
               "Echo \"After deleting: [PWKDB.StatementDetails.$RecCount]\"\n")
        .arg(logoFile);
}

// Sets problem and returns at the first step that fails to assemble the run. The migration's and
// the player's exit codes are only recorded, so the tests report their failures with the captured
// output.
void prepare(ServerRun& run, const QString& serverText) {
    run.server = std::make_unique<kx::test::ServerDatabase>(serverText);
    const QString connectionFile = run.work.filePath("connection");
    QFile conn(connectionFile);
    if (!conn.open(QIODevice::WriteOnly) || conn.write(run.server->Text().toUtf8()) < 0) {
        run.problem = "cannot write the connection file";
        return;
    }
    conn.close();

    // The tables move to the server.
    const QString database = run.work.filePath("PenwickDB.mdb");
    // The database is copied into the work folder so that the build's own file is left untouched.
    QFile::copy(QStringLiteral(KX_TEST_STATEMENT_DIR "/PenwickDB.mdb"), database);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches kxmigrate only through the environment, never the command line. It is
    // removed afterwards so that the generator and the player never receive it.
    env.insert("KXMIGRATE_PASSWORD", kx::test::ReadAll(KX_TEST_DB_PASSWORD_FILE));
    run.migrateOutput = runProgram(QStringLiteral(KX_TEST_KXMIGRATE),
                                   {database, run.server->Text()}, env, &run.migrateExit);
    env.remove("KXMIGRATE_PASSWORD");

    // The application, its script opening the server instead of the file.
    int made = -1;
    const QString generated =
        runProgram(QStringLiteral(KX_TEST_PYTHON),
                   {QStringLiteral(KX_TEST_PUB_GENERATOR),
                    QStringLiteral("--project-dir=" KX_TEST_PROJECT_DIR),
                    "--connection-file=" + connectionFile, "--output=" + run.path("RUNTIME.PUB")},
                   env, &made);
    if (made != 0) {
        run.problem = "the script generator failed: " + generated;
        return;
    }
    const QDir built(QStringLiteral(KX_TEST_STATEMENT_DIR));
    bool copied = copyFolder(built.filePath("images"), run.path("images")) &&
                  QFile::copy(QStringLiteral(KX_TEST_PLUGIN), run.path("KestromVarnel.kxr"));
    // Once copied is false, && skips every remaining copy.
    for (const QString& report : built.entryList({"*.dbr"}, QDir::Files))
        copied = copied && QFile::copy(built.filePath(report), run.path(report));
    QFile batch(run.work.filePath("statement.batch"));
    // The appended flows come after the demo batch, the cover line and the marker line. write must
    // report more than zero bytes.
    copied =
        copied && batch.open(QIODevice::WriteOnly) &&
        batch.write((kx::test::StatementTestBatch(
                         QStringLiteral(KX_TEST_STATEMENT_DIR "/statement-demo.batch"), kMarker) +
                     moreFlows(run.path("images/LOGO.png")))
                        .toUtf8()) > 0;
    batch.close();
    if (!copied) {
        run.problem = "cannot assemble the application folder";
        return;
    }

    // The offscreen platform lets the player run without a display. The configuration folder
    // inside the work folder keeps its settings out of the user's own.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", run.work.filePath("config"));
    // The player runs in the publication folder, which is where page() looks for the printed PDFs.
    run.playerOutput = runProgram(QStringLiteral(KX_TEST_PLAYER),
                                  {"--batch", run.work.filePath("statement.batch"), run.app.path()},
                                  env, &run.playerExit, run.app.path());
}

// name keys the shared run and names the test instance; variable names the service that
// KX_REQUIRE_SERVICE reads the connection text from.
struct Server {
    const char* name;
    const char* variable;
};

// Makes gtest print a parameter by its server name.
void PrintTo(const Server& s, std::ostream* os) {
    *os << s.name;
}

class StatementOnServer : public ::testing::TestWithParam<Server> {
protected:
    // Keyed by server name, so prepare runs once per server for all four tests. A run that failed
    // stays cached, so every later test of that server reports the same problem. The map is
    // cleared after the suite, which removes the temporary folders.
    static std::map<std::string, std::unique_ptr<ServerRun>> runs_;

    static void TearDownTestSuite() { runs_.clear(); }

    void SetUp() override {
        QString text;
        KX_REQUIRE_SERVICE(text, GetParam().variable);
        // operator[] creates an empty pointer the first time a server is seen.
        std::unique_ptr<ServerRun>& run = runs_[GetParam().name];
        if (!run) {
            run = std::make_unique<ServerRun>();
            prepare(*run, text);
        }
        ASSERT_TRUE(run->problem.isEmpty()) << run->problem.toStdString();
    }

    const ServerRun& run() const { return *runs_.at(GetParam().name); }

    // A missing PDF yields an empty word list, so the word checks fail one by one instead of the
    // parse failing.
    QList<PdfWord> page(const char* pdf) {
        const QString path = run().path(pdf);
        EXPECT_TRUE(QFile::exists(path)) << pdf << " was not written\n"
                                         << run().playerOutput.toStdString();
        return QFile::exists(path) ? kx::test::PdfWords(path) : QList<PdfWord>();
    }
};

std::map<std::string, std::unique_ptr<ServerRun>> StatementOnServer::runs_;

TEST_P(StatementOnServer, TheStatementDatabaseMovesToTheServer) {
    EXPECT_EQ(run().migrateExit, 0) << run().migrateOutput.toStdString();
    // The sample database holds one row in each of its two tables.
    for (const char* line : {"StatementDetails: 1 row copied",
                             "StatementTransactions: 1 row copied", "2 of 2 tables copied."})
        EXPECT_TRUE(run().migrateOutput.contains(line)) << run().migrateOutput.toStdString();
}

// The new statement is saved on the server under the number after the
// sample's, and the sample keeps its logo.
TEST_P(StatementOnServer, TheBatchSavesTheNewStatementOnTheServer) {
    ASSERT_EQ(run().playerExit, 0) << run().playerOutput.toStdString();
    EXPECT_TRUE(run().playerOutput.contains("Statements in the database: 1"));
    EXPECT_TRUE(run().playerOutput.contains("Saved statement 2 of 2 for Jonah Whitlock"))
        << run().playerOutput.toStdString();
    EXPECT_TRUE(run().playerOutput.contains("First statement: Mara Quellbrook"));
    EXPECT_TRUE(run().playerOutput.contains("Before deleting: 3"));
    EXPECT_TRUE(run().playerOutput.contains("After deleting: 2"));

    kx::data::Connection server;
    server.open(run().server->Text());
    auto rows = server.openTable(QStringLiteral("StatementDetails"));
    // Sorting by ID puts the sample first and the statement saved by the batch second.
    rows->setSort(QStringLiteral("ID"));
    ASSERT_EQ(rows->recordCount(), 2);
    rows->moveFirst();
    EXPECT_EQ(rows->value(QStringLiteral("ClientName")).toString(), "Mara Quellbrook");
    EXPECT_FALSE(QImage::fromData(rows->value(QStringLiteral("BankLogo")).toByteArray()).isNull());
    rows->moveNext();
    EXPECT_EQ(rows->value(QStringLiteral("ID")).toInt(), 2);
    EXPECT_EQ(rows->value(QStringLiteral("ClientName")).toString(), "Jonah Whitlock");
    EXPECT_EQ(rows->value(QStringLiteral("BankAccountName")).toString(), "Premier Checking");
    QFile logo(run().path("images/LOGO.png"));
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    // The stored picture only has to begin with the chosen file's bytes.
    EXPECT_TRUE(rows->value(QStringLiteral("BankLogo")).toByteArray().startsWith(logo.readAll()))
        << "the chosen logo file is the new statement's picture";
}

TEST_P(StatementOnServer, TheThreePagesPrintFromTheServer) {
    const QList<PdfWord> cover = page("PenwickDEMO.pdf");
    // Positions are in points from the top-left and are matched within 3 points.
    EXPECT_TRUE(HasWordAt(cover, "Questions?", 374, 206));
    for (const char* entered : {"Whitlock", "Premier", "Bend,", "6604-3318-2057", "3,120.45"})
        EXPECT_TRUE(HasWord(cover, entered)) << entered;

    const QList<PdfWord> activity = page("StatementDetailsDEMO.pdf");
    EXPECT_TRUE(HasWord(activity, "6604-3318-2057"));
    EXPECT_TRUE(HasWordAt(activity, "06/01", 44, 276)) << "line 1 in the first row";

    const QList<PdfWord> continued = page("StatementDetailsCntndDEMO.pdf");
    EXPECT_TRUE(HasWordAt(continued, "06/20", 44, 276)) << "line 15 in the first row";
    EXPECT_TRUE(HasWord(continued, "4,250.12")) << "line 20's balance";

    const QList<PdfWord> sample = page("CoverWithLogo.pdf");
    EXPECT_TRUE(HasWord(sample, "Quellbrook"));
    EXPECT_FALSE(HasWord(sample, "Whitlock"));
}

// The sample's logo, a picture column on the server, prints in its box
// (459, 45, 108 x 117 points).
TEST_P(StatementOnServer, TheLogoFromTheServerPrints) {
    const QString prefix = run().work.filePath("cover-page");
    // At 72 dpi one pixel is one point, so the logo box's point coordinates apply directly.
    // -singlefile writes prefix.png without a page number.
    kx::test::RunTool(QStringLiteral("pdftoppm"),
                      {"-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png",
                       run().path("CoverWithLogo.pdf"), prefix});
    const QImage cover(prefix + ".png");
    ASSERT_FALSE(cover.isNull());
    // The box is inset 2 points on every side of the logo box (459 + 2 = 461, 108 − 4 = 104, 117 −
    // 4 = 113), so the box's own edge is not counted.
    const QRect box(461, 47, 104, 113);
    int inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            inked += cover.pixelColor(x, y) != QColor(Qt::white);
    // More than a twentieth of the box must be non-white: 104 × 113 = 11752 pixels, so at least
    // 588 of them.
    EXPECT_GT(inked, box.width() * box.height() / 20) << "the sample logo is missing";
}

// PostgreSQL, and MariaDB, whose limit on a row's size makes long text of
// much of the wide transaction table.
INSTANTIATE_TEST_SUITE_P(Servers, StatementOnServer,
                         ::testing::Values(Server{"PostgreSQL", "KX_TEST_PG_ODBC"},
                                           Server{"MariaDB", "KX_TEST_MARIADB_ODBC"}),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             // Test names end in the server name, for example
                             // Servers/StatementOnServer.TheLogoFromTheServerPrints/MariaDB.
                             return std::string(info.param.name);
                         });

} // namespace
