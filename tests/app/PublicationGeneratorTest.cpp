// The script generator run with other settings: the folder and password it
// is given land where they belong, and settings that would break the script
// are refused without touching an existing output.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// exitCode is -1 when the generator timed out or did not exit normally.
struct RunResult {
    int exitCode;
    QByteArray output; // the written script, empty when none was written
    QByteArray errors;
};

// Runs the generator with the password on its standard input, or read from
// passwordFile when one is given.
RunResult runGenerator(const QString& folder, const QString& password, const QString& out,
                       const QString& passwordFile = QString()) {
    QProcess p;
    // "-" tells the generator to read the password from standard input; otherwise it gets
    // passwordFile.
    p.start(QStringLiteral(KX_TEST_PYTHON),
            {QStringLiteral(KX_TEST_PUB_GENERATOR), QStringLiteral("--project-dir=") + folder,
             QStringLiteral("--db-password-file=") +
                 (passwordFile.isEmpty() ? QStringLiteral("-") : passwordFile),
             QStringLiteral("--output=") + out});
    if (passwordFile.isEmpty())
        p.write(password.toUtf8());
    // Standard input is closed in both modes, so a generator reading it sees the end of input.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {-1, {}, "generator did not finish"};
    // The output is read from disk after the run, so callers rewrite or remove the file first;
    // otherwise an older script would be read as this run's.
    QFile f(out);
    QByteArray written;
    if (f.open(QIODevice::ReadOnly))
        written = f.readAll();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, written,
            p.readAllStandardError()};
}

struct AcceptedCase {
    const char* folder;
    const char* password;
    std::vector<const char*> fragments;
};

TEST(PublicationGenerator, WritesTheGivenFolderAndPasswordIntoTheScript) {
    const std::vector<AcceptedCase> cases = {
        {"/srv/other place/Penwick",
         "s3cret pass",
         {"\"[PubDir]PenwickDB.mdb\" \"s3cret pass\"\xB6",
          "\r\nPageWallPaper=/srv/other place/Penwick/images/background.png\r\n",
          "\"/srv/other place/Penwick/PenwickDEMO.dbr\""}},
        {"/srv/trailing/", "tirvok52", {"\r\nAlertBoxImage=/srv/trailing/images/alert2.png\r\n"}},
        {"C:\\Authoring\\Penwick\\",
         "pw",
         {"\r\nFileName=C:\\Authoring\\Penwick\\images\\LOGO.png\r\n",
          "\"C:\\Authoring\\Penwick\\StatementDetailsCntndDEMO.dbr\""}},
        {"/srv/p", "", {"\"[PubDir]PenwickDB.mdb\" \"\"\xB6"}},
        // One line end after the password is the file's, not the password's.
        {"/srv/p", "tirvok52\n", {"\"[PubDir]PenwickDB.mdb\" \"tirvok52\"\xB6"}},
        {"/srv/p", "pw\r\n", {"\"[PubDir]PenwickDB.mdb\" \"pw\"\xB6"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // All cases share one output path, and each run overwrites it. The fragments are raw bytes
    // that include the "\r\n" line ends. They check a folder with a space, a trailing separator
    // not doubled before "images", backslashes kept, an empty password and one trailing line end
    // dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const RunResult r = runGenerator(QString::fromUtf8(c.folder), QString::fromUtf8(c.password),
                                         dir.filePath(QStringLiteral("RUNTIME.PUB")));
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        for (const char* fragment : c.fragments)
            EXPECT_TRUE(r.output.contains(fragment)) << fragment;
    }
}

struct RefusedCase {
    const char* why;
    QString folder;
    QString password;
};

TEST(PublicationGenerator, RefusesSettingsThatWouldBreakTheScriptAndKeepsTheOldOutput) {
    const std::vector<RefusedCase> cases = {
        {"relative folder", QStringLiteral("Penwick"), QStringLiteral("tirvok52")},
        {"file-system root", QStringLiteral("/"), QStringLiteral("tirvok52")},
        {"quote in folder", QStringLiteral("/srv/a\"b"), QStringLiteral("tirvok52")},
        {"bracket in folder", QStringLiteral("/srv/[PubDir]"), QStringLiteral("tirvok52")},
        {"accented folder", QStringLiteral("/srv/caf\u00e9"), QStringLiteral("tirvok52")},
        {"quote in password", QStringLiteral("/srv/p"), QStringLiteral("ab\"cd")},
        {"variable in password", QStringLiteral("/srv/p"), QStringLiteral("[PubDir]")},
        {"line break in password", QStringLiteral("/srv/p"), QStringLiteral("ab\ncd")},
        {"accented password", QStringLiteral("/srv/p"), QStringLiteral("tir\u00e9vok")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("RUNTIME.PUB"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Known content is written before every case, so an unchanged file proves the refused run
        // left the old output untouched.
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("previous script\r\n");
        old.close();
        const RunResult r = runGenerator(c.folder, c.password, out);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.output, QByteArray("previous script\r\n"));
        EXPECT_FALSE(r.errors.trimmed().isEmpty()) << "refused without a message";
        // Passwords shorter than 4 characters are not searched for in the message, since they
        // could occur in it by chance.
        if (c.password.size() >= 4) {
            EXPECT_FALSE(r.errors.contains(c.password.toUtf8()))
                << "the message shows the password";
        }
        // Exactly one file in the directory means no temporary file survived the refusal.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "a temporary file was left";
    }
}

TEST(PublicationGenerator, ReadsThePasswordFromAFileAndRefusesAMissingOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("RUNTIME.PUB"));
    QFile file(dir.filePath(QStringLiteral("password")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("k9 pass\n");
    file.close();
    // The trailing line end in the file is dropped and the inner space kept.
    RunResult r = runGenerator(QStringLiteral("/srv/p"), QString(), out, file.fileName());
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.output.contains("\"[PubDir]PenwickDB.mdb\" \"k9 pass\"\xB6"));

    // The output is removed first, so its absence afterwards shows a missing password file writes
    // nothing.
    QFile::remove(out);
    r = runGenerator(QStringLiteral("/srv/p"), QString(), out,
                     dir.filePath(QStringLiteral("none")));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.errors.contains("password file")) << r.errors.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// With a connection text the startup opens that data source (a server the
// statement tables were copied to) instead of the database file; a text that
// would break the script is refused without being shown.
TEST(PublicationGenerator, OpensAConnectionTextInPlaceOfTheDatabaseFile) {
    // startup is nullptr for texts that must be refused.
    struct ConnectionCase {
        const char* why;
        QByteArray text;     // the file's content
        const char* startup; // the opening line written, or nullptr when refused
    };
    const std::vector<ConnectionCase> cases = {
        {"server", "Driver={PostgreSQL Unicode};Server=db;Pwd=s3cret9;\n",
         "vrnOpenDatabase \"PWKDB\" \"Driver={PostgreSQL Unicode};Server=db;Pwd=s3cret9;\"\xB6"},
        {"data source name", "DSN=penwick", "vrnOpenDatabase \"PWKDB\" \"DSN=penwick\"\xB6"},
        {"empty", "\n", nullptr},
        {"quote", "DSN=a\";Pwd=s3cret9", nullptr},
        {"variable", "DSN=[PubDir];Pwd=s3cret9", nullptr},
        {"line break", "DSN=a\nPwd=s3cret9", nullptr},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("RUNTIME.PUB"));
    const QString connection = dir.filePath(QStringLiteral("connection"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts without an output file, so a refusal can be checked by the file's
        // absence.
        QFile::remove(out);
        QFile file(connection);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        QProcess p;
        p.start(QStringLiteral(KX_TEST_PYTHON),
                {QStringLiteral(KX_TEST_PUB_GENERATOR), QStringLiteral("--project-dir=/srv/p"),
                 QStringLiteral("--connection-file=") + connection,
                 QStringLiteral("--output=") + out});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray errors = p.readAllStandardError();
        QFile written(out);
        // A refused text must exit non-zero, write nothing and give a message that does not
        // contain the secret part of the text.
        if (!c.startup) {
            EXPECT_NE(p.exitCode(), 0);
            EXPECT_FALSE(written.exists());
            EXPECT_FALSE(errors.trimmed().isEmpty()) << "refused without a message";
            EXPECT_FALSE(errors.contains("s3cret9")) << "the message shows the connection text";
            continue;
        }
        ASSERT_EQ(p.exitCode(), 0) << errors.toStdString();
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray script = written.readAll();
        // An accepted text puts its own opening line in the script, with its trailing line end
        // dropped, and removes both the database file reference and the file-opening action.
        EXPECT_TRUE(script.contains(c.startup));
        EXPECT_FALSE(script.contains("PenwickDB.mdb"));
        EXPECT_FALSE(script.contains("vrnOpenAccessDatabase"));
    }
}

// The build hands the password over in a file of its owner's only; no build
// command (which every user sees in the process list) carries it.
TEST(PublicationGenerator, BuildKeepsThePasswordOffItsCommandLines) {
    QFile file(QStringLiteral(KX_TEST_DB_PASSWORD_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray password = file.readAll();
    // At least 4 bytes are required so that the search below cannot match unrelated text.
    ASSERT_GE(password.size(), 4) << "a password this short cannot be told from other text";
    // No group or other read or write bit may be set on the password file.
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    QFile ninja(QStringLiteral(KX_TEST_BUILD_FILE));
    // The test is skipped unless the build produced a build.ninja file.
    if (!ninja.exists())
        GTEST_SKIP() << "no build.ninja: not a Ninja build";
    ASSERT_TRUE(ninja.open(QIODevice::ReadOnly));
    const QByteArray commands = ninja.readAll();
    // The first check shows the generator rule still passes the password by file, so the absence
    // check after it means something.
    EXPECT_TRUE(commands.contains("--db-password-file=")) << "the generator's rule changed";
    EXPECT_FALSE(commands.contains(password)) << "a build command shows the password";
}

} // namespace
