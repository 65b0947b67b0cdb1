// The system as `cmake --install` lays it out, used from the installed files
// only: each program's command line, the per-user starter of the statement
// application, the desktop entries and the MIME type of publications.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// exitCode stays -1 after a timeout or a crash, so a check for 0 fails in both cases.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs program with arguments in env, waiting up to ten minutes.
Outcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    // The child runs in the given environment only. The caller picks the system one or
    // userEnvironment().
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Outcome r;
    // The limit is 600000 ms. On timeout the child is killed and reaped before return, and the
    // result holds only "timed out", with no output.
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // A crash reports -1 instead of whatever exitCode() returns for a process that did not exit
    // normally.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both streams are read only after the child has ended and are decoded with the test process's
    // local 8-bit encoding.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Returns an empty array instead of a digest when the file cannot be opened.
QByteArray sha256(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The tree is installed once per suite into prefix_. Each test gets a fresh empty home_, because
// gtest builds a new fixture object for every test.
class InstallTest : public ::testing::Test {
protected:
    // The install runs with the system environment, so cmake behaves as it does for the developer.
    // A failure is not asserted here: it is stored, and every test then fails in SetUp with
    // cmake's output.
    static void SetUpTestSuite() {
        prefix_ = new QTemporaryDir;
        const Outcome r = run(QStringLiteral(KX_CMAKE),
                              {QStringLiteral("--install"), QStringLiteral(KX_BUILD_DIR),
                               QStringLiteral("--prefix"), prefix_->path()},
                              QProcessEnvironment::systemEnvironment());
        // An empty string means the install succeeded. Otherwise it holds stdout followed by
        // stderr.
        installError_ = r.exitCode == 0 ? QString() : r.out + r.err;
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the installed tree.
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override {
        // An assertion in SetUp stops the test before its body runs, so no test uses a partial
        // install.
        ASSERT_TRUE(installError_.isEmpty()) << installError_.toStdString();
        // False when the per-test home folder could not be created.
        ASSERT_TRUE(home_.isValid());
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite, while prefix_ is non-null.
    static QString installed(const QString& relative) { return prefix_->filePath(relative); }

    // A user's environment without a display: a home of its own, and the
    // installed programs first on the PATH.
    QProcessEnvironment userEnvironment() const {
        // Starts empty instead of copying the system environment, so no display variable or
        // inherited XDG path reaches the programs.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home_.path());
        // The installed bin comes first, so the starter and programs find their installed siblings
        // by name before any system copy.
        env.insert(QStringLiteral("PATH"), installed(QStringLiteral("bin")) + ":/usr/bin:/bin");
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // Pointed at the private home, so runtime files stay inside it.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
        return env;
    }

    static QTemporaryDir* prefix_;
    static QString installError_;
    QTemporaryDir home_;
};

// The static members are defined here, outside the class.
QTemporaryDir* InstallTest::prefix_ = nullptr;
QString InstallTest::installError_;

struct ProgramCase {
    const char* program;     // under bin/
    const char* version;     // how the first line of --version starts
    const char* badArgument; // a mistake on the command line
    const char* reason;      // the one line that names it
};

// Runs every program three times: with --help, with --version and with one bad argument.
TEST_F(InstallTest, EveryProgramAnswersHelpVersionAndMistakesWithoutADisplay) {
    const ProgramCase cases[] = {
        {"KXPlay5", "KXPlay5 (Kestrom) 5.8.4", "--bogus", "KXPlay5: unrecognized option '--bogus'"},
        {"KXPlay5", "KXPlay5 (Kestrom) 5.8.4", "--batch",
         "KXPlay5: option '--batch' requires a file"},
        {"kxpack", "kxpack (Kestrom) ", "--bogus", "kxpack: unrecognized option '--bogus'"},
        {"kxpack", "kxpack (Kestrom) ", "--output", "kxpack: option '--output' requires a value"},
        {"kxreport", "kxreport (Kestrom) ", "print", "kxreport: unknown command print"},
        {"kxreport", "kxreport (Kestrom) ", "check", "kxreport: missing report file for check"},
        {"kxconvert", "kxconvert (Kestrom) ", "--bogus",
         "kxconvert: unrecognized option '--bogus'"},
        {"kxconvert", "kxconvert (Kestrom) ", "only.mdb", "kxconvert: missing file operand"},
        {"kxmigrate", "kxmigrate (Kestrom) ", "--replaces",
         "kxmigrate: unrecognized option '--replaces'"},
        {"kxmigrate", "kxmigrate (Kestrom) ", "only.mdb", "kxmigrate: missing operand"},
        {"penwick-demo", "penwick-demo (Kestrom) ", "--bogus",
         "penwick-demo: unrecognized option '--bogus'"},
        {"penwick-demo", "penwick-demo (Kestrom) ", "extra",
         "penwick-demo: unexpected argument 'extra'"},
    };
    for (const ProgramCase& c : cases) {
        // The same program appears in two cases, so the trace names the bad argument as well.
        SCOPED_TRACE(std::string(c.program) + " " + c.badArgument);
        const QString program = installed(QStringLiteral("bin/") + c.program);
        const Outcome help = run(program, {QStringLiteral("--help")}, userEnvironment());
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        // Help goes to stdout only, starts with "Usage: " and leaves stderr empty.
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: "))) << help.out.toStdString();
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

        const Outcome version = run(program, {QStringLiteral("--version")}, userEnvironment());
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_TRUE(version.out.startsWith(QString::fromUtf8(c.version)))
            << version.out.toStdString();
        // The version output must end in three dot-separated numbers followed by a newline, for
        // example "1.2.3\n".
        EXPECT_TRUE(
            version.out.contains(QRegularExpression(QStringLiteral("\\d+\\.\\d+\\.\\d+\\n$"))));

        // The bad argument is passed alone, so it is the only thing the program can report.
        const Outcome bad = run(program, {QString::fromUtf8(c.badArgument)}, userEnvironment());
        EXPECT_NE(bad.exitCode, 0);
        // SkipEmptyParts drops the empty piece after the final newline, so "reason\nTry ...\n"
        // splits into exactly two lines.
        const QStringList lines = bad.err.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << bad.err.toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8(c.reason));
        // The hint line uses the bare program name from the case, not the installed path.
        EXPECT_EQ(lines[1], QStringLiteral("Try '%1 --help' for more information.").arg(c.program));
        EXPECT_TRUE(bad.out.isEmpty());
    }
}

// The test does not create the output folder. It passes a path under the private home.
TEST_F(InstallTest, TheDemoPrintsTheStatementFromTheInstalledFiles) {
    const QString folder = home_.filePath(QStringLiteral("demo"));
    // The digest is taken before the run so it can be compared afterwards.
    const QByteArray installedDb =
        sha256(installed(QStringLiteral("share/penwick-demo/PenwickDB.mdb")));
    const Outcome r = run(installed(QStringLiteral("bin/penwick-demo")),
                          {QStringLiteral("--demo"), folder}, userEnvironment());
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // Each page must exist, start with the "%PDF-" magic bytes and appear in stdout by its full
    // path, which is what fileName() returns here.
    for (const char* page :
         {"PenwickDEMO.pdf", "StatementDetailsDEMO.pdf", "StatementDetailsCntndDEMO.pdf"}) {
        QFile pdf(QDir(folder).filePath(QString::fromUtf8(page)));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << page;
        EXPECT_TRUE(pdf.read(5) == "%PDF-") << page;
        EXPECT_TRUE(r.out.contains(pdf.fileName())) << r.out.toStdString();
    }
    // The demo works on copies; the installed database is untouched.
    EXPECT_EQ(sha256(installed(QStringLiteral("share/penwick-demo/PenwickDB.mdb"))), installedDb);
}

// Runs the starter twice without a display. The second run checks which files in the user's folder
// are kept and which are refreshed.
TEST_F(InstallTest, TheStarterKeepsTheUsersStatementsAndRefreshesTheProgram) {
    // The per-user data folder under the private home.
    const QString data = home_.filePath(QStringLiteral(".local/share/penwick-demo"));
    const QString starter = installed(QStringLiteral("bin/penwick-demo"));
    // Without a display the launcher reports that in one line and ends; the
    // starter has set up the user's folder by then.
    Outcome first = run(starter, {}, userEnvironment());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString db = QDir(data).filePath(QStringLiteral("PenwickDB.mdb"));
    const QString program = QDir(data).filePath(QStringLiteral("PenwickDemo"));
    // After the first run, the user's database and program must match the installed files byte for
    // byte.
    ASSERT_EQ(sha256(db), sha256(installed(QStringLiteral("share/penwick-demo/PenwickDB.mdb"))));
    ASSERT_EQ(sha256(program), sha256(installed(QStringLiteral("lib/penwick-demo/PenwickDemo"))));
    // The database must be writable by the user, unlike a copy that might keep read-only installed
    // permissions.
    EXPECT_TRUE(QFileInfo(db).isWritable());

    // The user's statements are never replaced; a stale program is.
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("the user's statements");
    }
    const QByteArray users = sha256(db);
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("older build");
    }
    // The second run must leave the changed database alone, restore the installed program and keep
    // it executable.
    const Outcome second = run(starter, {}, userEnvironment());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(sha256(db), users);
    EXPECT_EQ(sha256(program), sha256(installed(QStringLiteral("lib/penwick-demo/PenwickDemo"))));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
}

// Skipped, not failed, when the validator is not on the test machine's path.
TEST_F(InstallTest, DesktopEntriesAreValidAndNameInstalledPrograms) {
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    for (const char* entry : {"penwick-demo.desktop", "kxplay5.desktop"}) {
        SCOPED_TRACE(entry);
        const QString path = installed(QStringLiteral("share/applications/") + entry);
        const Outcome r = run(validator, {path}, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // MultilineOption lets ^ match at the start of any line. The capture is the first word
        // after "Exec=": for "Exec=prog %f" it is "prog", which must be an executable in the
        // installed bin.
        const QRegularExpressionMatch exec =
            QRegularExpression(QStringLiteral("^Exec=(\\S+)"), QRegularExpression::MultilineOption)
                .match(text);
        ASSERT_TRUE(exec.hasMatch());
        EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/") + exec.captured(1))).isExecutable());
    }
    // Each icon size must be installed in the hicolor theme.
    for (int size : {16, 32, 48, 256}) {
        const QString icon =
            installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/penwick-demo.png").arg(size));
        EXPECT_TRUE(QFileInfo::exists(icon)) << icon.toStdString();
    }
}

// Skipped, not failed, when update-mime-database is not on the test machine's path.
TEST_F(InstallTest, APublicationIsKnownByItsContentAndOtherProgramsAreNot) {
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (updater.isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed (shared-mime-info)";
    // A MIME database of the system's types plus the installed one.
    QTemporaryDir share;
    // A private MIME tree: the system's base package and the installed package are copied in, and
    // update-mime-database builds its caches there.
    ASSERT_TRUE(QDir().mkpath(share.filePath(QStringLiteral("mime/packages"))));
    for (const QString& from :
         {QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
          installed(QStringLiteral("share/mime/packages/kestrom-publication.xml"))})
        ASSERT_TRUE(QFile::copy(from, share.filePath(QStringLiteral("mime/packages/")) +
                                          QFileInfo(from).fileName()));
    const Outcome update = run(updater, {share.filePath(QStringLiteral("mime"))},
                               QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(update.exitCode, 0) << update.err.toStdString();

    // The publication renamed to hide its name: only its bytes can tell.
    const QString publication = home_.filePath(QStringLiteral("statement-copy"));
    ASSERT_TRUE(
        QFile::copy(installed(QStringLiteral("lib/penwick-demo/PenwickDemo")), publication));
    // Both variables are set in the test process before QMimeDatabase is built. XDG_DATA_HOME
    // points at a folder that does not exist, so only the private tree is read.
    qputenv("XDG_DATA_DIRS", share.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("none")).toLocal8Bit());
    const QMimeDatabase mime;
    EXPECT_EQ(mime.mimeTypeForFile(publication, QMimeDatabase::MatchContent).name(),
              QStringLiteral("application/x-kestrom-publication"));
    // The installed player binary must not be taken for a publication, so the type's content rule
    // has to tell the two apart.
    EXPECT_NE(
        mime.mimeTypeForFile(installed(QStringLiteral("bin/KXPlay5")), QMimeDatabase::MatchContent)
            .name(),
        QStringLiteral("application/x-kestrom-publication"));
}

} // namespace
