// The script generator run with other settings: the folder and password it
// is given land where they belong, and settings that would break the script
// are refused without touching an existing output.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct RunResult {
    int exitCode;
    QByteArray output; // the written script, empty when none was written
    QByteArray errors;
};

RunResult runGenerator(const QString& folder, const QString& password, const QString& out) {
    QProcess p;
    p.start(QStringLiteral(KX_TEST_PYTHON),
            {QStringLiteral(KX_TEST_PUB_GENERATOR), QStringLiteral("--project-dir=") + folder,
             QStringLiteral("--db-password=") + password, QStringLiteral("--output=") + out});
    if (!p.waitForFinished(60000))
        return {-1, {}, "generator did not finish"};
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
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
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
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("previous script\r\n");
        old.close();
        const RunResult r = runGenerator(c.folder, c.password, out);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.output, QByteArray("previous script\r\n"));
        EXPECT_FALSE(r.errors.trimmed().isEmpty()) << "refused without a message";
        if (c.password.size() >= 4) {
            EXPECT_FALSE(r.errors.contains(c.password.toUtf8()))
                << "the message shows the password";
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "a temporary file was left";
    }
}

} // namespace
