// The assembled statement application: the database the build wrote (and the
// writer behind it), PenwickDemo's package, and the application folder.
#include "package/PackageReader.h"
#include "package/statement/database/StatementDatabase.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/RecordSet.h"
#include "platform/data/Schema.h"
#include "platform/io/FileError.h"
#include "platform/io/FileSeam.h"
#include "tests/app/DbPassword.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

namespace {

using kx::data::Connection;
using kx::data::DataError;
using kx::data::DataType;
using kx::package::ItemKind;
using kx::package::PackageReader;

// These paths come from build-time definitions, so the tests read the build's actual outputs
// rather than copies.
const QString kBuiltDatabase = QStringLiteral(KX_TEST_STATEMENT_DIR "/PenwickDB.mdb");
const QString kAppDir = QStringLiteral(KX_TEST_APP_DIR);
const QString kDbPassword = kx::test::StatementDbPassword();

// A null password leaves out the password clause, while an empty one adds the clause with nothing
// after '='. The wrong-password test uses both forms.
QString jet(const QString& path, const QString& password) {
    QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
    if (!password.isNull())
        cs += ";Jet OLEDB:Database Password=" + password;
    return cs;
}

// A failed open is a non-fatal expectation; readAll on the unopened file then returns an empty
// array, which callers see as empty bytes.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QByteArray toQBytes(const kx::package::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// Cents of an amount written as "1,234.56"; empty is 0.
qint64 cents(const QString& text) {
    QString t = text;
    t.remove(u',');
    if (t.isEmpty())
        return 0;
    static const QRegularExpression form(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    EXPECT_TRUE(form.match(t).hasMatch()) << text.toStdString();
    // qRound64 rounds the product, so a double such as 0.29 * 100, which is just under 29, still
    // gives 29 cents.
    return qRound64(t.toDouble() * 100);
}

// The painting of the sample logo needs a GUI application (offscreen).
class QtGui : public ::testing::Environment {
public:
    // QGuiApplication keeps a reference to argc and the argv pointers, so both are static and
    // outlive the application object.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "app_statement_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
// Registering at static initialisation makes the GUI application exist before the first test and
// be destroyed after the last.
const auto* const kQtGui = ::testing::AddGlobalTestEnvironment(new QtGui);

// ---- The database file as built

TEST(StatementDatabase, IsEncryptedSoPlainSqliteCannotReadIt) {
    const QByteArray head = fileBytes(kBuiltDatabase).left(16);
    ASSERT_EQ(head.size(), 16);
    // A plain SQLite database begins with the 16 bytes "SQLite format 3" and a NUL. Any other
    // header shows the file is not stored in plain form.
    EXPECT_NE(head, QByteArray("SQLite format 3\0", 16));

    sqlite3* db = nullptr;
    // Opening succeeds even on a file that is not a database, because SQLite reads the header
    // lazily. The first query is what reports SQLITE_NOTADB.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(kBuiltDatabase).constData(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const int rc =
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, SQLITE_NOTADB) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(StatementDatabase, OpensOnlyWithTheConfiguredPassword) {
    {
        Connection c;
        EXPECT_NO_THROW(c.open(jet(kBuiltDatabase, kDbPassword)));
    }
    // The wrong passwords are null (no password clause), empty, an unrelated word, and the right
    // one in upper case, which shows the comparison is case-sensitive.
    const QString wrong[] = {QString(), QStringLiteral(""), QStringLiteral("tirvok53"),
                             kDbPassword.toUpper()};
    for (const QString& password : wrong) {
        Connection c;
        EXPECT_THROW(c.open(jet(kBuiltDatabase, password)), DataError)
            << "password \"" << password.toStdString() << "\"";
        // A failed open must leave the connection closed.
        EXPECT_FALSE(c.isOpen());
    }
}

// The startup action's password is the one the file was encrypted with.
TEST(StatementDatabase, ScriptPasswordMatchesTheSetting) {
    // passwordFromScript reads the StartupAction of the built script file and returns false with
    // an error when it finds no password.
    QString password, error;
    ASSERT_TRUE(kx::statement::passwordFromScript(
        QStringLiteral(KX_TEST_STATEMENT_DIR "/RUNTIME.PUB"), &password, &error))
        << error.toStdString();
    EXPECT_EQ(password, kDbPassword);
}

class OpenDatabase : public ::testing::Test {
protected:
    // open throws DataError on failure, as the test above shows, so a wrong setting fails every
    // test of this fixture in SetUp.
    void SetUp() override { db.open(jet(kBuiltDatabase, kDbPassword)); }
    Connection db;
};

struct ColumnCase {
    const char* table;
    QStringList textColumns; // between ID and (for the details) BankLogo
    bool logo;
};

// Builds the 120 transaction columns (20 rows × 6) in row order: Transdate1, CheckNumber1, …
// EndBalnce1, then Transdate2 and so on.
QStringList transactionColumns() {
    QStringList c;
    for (int n = 1; n <= 20; ++n)
        for (const char* p :
             {"Transdate", "CheckNumber", "Description", "Deposits", "Withdraws", "EndBalnce"})
            c << QString::fromLatin1(p) + QString::number(n);
    return c;
}

const ColumnCase kTables[] = {
    {"StatementDetails",
     {"ClientName",
      "ClientAddress",
      "ClientCtyStateZip",
      "StateofResidence",
      "OverDrftAcctNmbr",
      "OverDrftAcctType",
      "StatemntBeginDate",
      "StatemntEndDate",
      "ClientAccountNumber",
      "BeginningBalanceonDay1",
      "EndingBalanceonDay31",
      "MonthlyDepositsCredits",
      "MonthlyWithdrwlsDbts",
      "AverageMnthlyLedgerBal",
      "BankName",
      "BankAccountName",
      "BankPhoneEnglish",
      "BankPhoneSpanish",
      "BankAddress",
      "BankCtyStateZip",
      "BankWireRoutingNumber",
      "BankDrctDpstRoutingNumber",
      "BankWebsiteURL"},
     true},
    {"StatementTransactions", transactionColumns(), false},
};

TEST_F(OpenDatabase, HoldsExactlyTheTwoTables) {
    auto tables = db.openSchema(kx::data::SchemaKind::Tables);
    const int name = tables->columnIndex(QStringLiteral("TABLE_NAME"));
    // When TABLE_TYPE is absent (index < 0), every row counts. Otherwise only rows typed TABLE
    // count, leaving out rows of other types.
    const int type = tables->columnIndex(QStringLiteral("TABLE_TYPE"));
    ASSERT_GE(name, 0);
    QStringList found;
    for (tables->moveFirst(); !tables->eof(); tables->moveNext())
        if (type < 0 || tables->value(type).toString() == QStringLiteral("TABLE"))
            found << tables->value(name).toString();
    // Sorting makes the comparison ignore the order in which the schema lists its tables.
    found.sort();
    EXPECT_EQ(found, (QStringList{"StatementDetails", "StatementTransactions"}));
}

TEST_F(OpenDatabase, TablesHaveExactlyTheirColumns) {
    for (const ColumnCase& t : kTables) {
        SCOPED_TRACE(t.table);
        auto rs = db.openTable(QString::fromLatin1(t.table));
        const QList<kx::data::Column>& cols = rs->columns();
        // The expected order is ID, then the text columns, then BankLogo for the details table
        // only.
        QStringList expected = QStringList{"ID"} + t.textColumns;
        if (t.logo)
            expected << "BankLogo";
        QStringList names;
        for (const auto& c : cols)
            names << c.name;
        // The column order is asserted because the checks below rely on positions.
        ASSERT_EQ(names, expected);

        EXPECT_TRUE(cols.first().autoIncrement);
        EXPECT_TRUE(cols.first().keyColumn);
        // ID sits at index 0, so indices 1..size cover exactly the text columns; BankLogo, when
        // present, is the last column.
        for (qsizetype i = 1; i <= t.textColumns.size(); ++i) {
            EXPECT_TRUE(kx::data::isTextType(cols[i].type)) << cols[i].name.toStdString();
            EXPECT_EQ(cols[i].definedSize, 255) << cols[i].name.toStdString();
        }
        if (t.logo) {
            EXPECT_EQ(cols.last().type, DataType::LongVarBinary);
            EXPECT_TRUE(cols.last().isLong);
        }
    }
}

TEST_F(OpenDatabase, SampleStatementFitsTheEntryFieldsAndHasA128PixelLogo) {
    auto rs = db.openTable(QStringLiteral("StatementDetails"));
    // The sample holds exactly one statement record.
    ASSERT_EQ(rs->recordCount(), 1);
    rs->moveFirst();
    for (const QString& c : kTables[0].textColumns)
        EXPECT_FALSE(rs->value(c).toString().isEmpty()) << c.toStdString();
    // The entry masks of the pages: "!90/90/00" and "(999) 000-0000".
    const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d$"));
    const QRegularExpression phone(QStringLiteral("^\\(\\d{3}\\) \\d{3}-\\d{4}$"));
    for (const char* c : {"StatemntBeginDate", "StatemntEndDate"})
        EXPECT_TRUE(date.match(rs->value(c).toString()).hasMatch()) << c;
    for (const char* c : {"BankPhoneEnglish", "BankPhoneSpanish"})
        EXPECT_TRUE(phone.match(rs->value(c).toString()).hasMatch()) << c;
    EXPECT_TRUE(QStringList({"Checking", "Money Market", "Savings"})
                    .contains(rs->value("OverDrftAcctType").toString()));

    const QByteArray logo = rs->value("BankLogo").toByteArray();
    // The stored logo must begin with the PNG signature and decode to a 128×128 image.
    EXPECT_TRUE(logo.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(logo, "PNG");
    EXPECT_EQ(image.size(), QSize(128, 128));
}

// Twenty lines whose balances add up, and a statement whose totals match them.
TEST_F(OpenDatabase, SampleTransactionsHaveTwentyLinesThatAddUp) {
    auto details = db.openTable(QStringLiteral("StatementDetails"));
    auto lines = db.openTable(QStringLiteral("StatementTransactions"));
    ASSERT_EQ(lines->recordCount(), 1);
    details->moveFirst();
    lines->moveFirst();
    const QRegularExpression day(QStringLiteral("^\\d\\d/\\d\\d$"));
    // The running balance starts from the beginning balance, in cents. For example, a beginning
    // balance of 100.00 and a first deposit of 25.50 require EndBalnce1 to be 125.50, that is
    // 12550.
    qint64 balance = cents(details->value("BeginningBalanceonDay1").toString());
    qint64 deposits = 0, withdrawals = 0;
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        auto v = [&](const char* prefix) {
            return lines->value(QString::fromLatin1(prefix) + QString::number(n)).toString();
        };
        EXPECT_TRUE(day.match(v("Transdate")).hasMatch());
        EXPECT_FALSE(v("Description").isEmpty());
        const qint64 in = cents(v("Deposits")), out = cents(v("Withdraws"));
        // Exactly one of the two amounts must be non-zero; a line with both zero or both set
        // fails.
        EXPECT_NE(in == 0, out == 0) << "one amount per line";
        balance += in - out;
        deposits += in;
        withdrawals += out;
        EXPECT_EQ(cents(v("EndBalnce")), balance);
    }
    // After twenty lines, the running balance must equal the ending balance and the sums must
    // equal the monthly totals. Integer cents keep twenty additions free of rounding drift.
    EXPECT_EQ(cents(details->value("EndingBalanceonDay31").toString()), balance);
    EXPECT_EQ(cents(details->value("MonthlyDepositsCredits").toString()), deposits);
    EXPECT_EQ(cents(details->value("MonthlyWithdrwlsDbts").toString()), withdrawals);
}

// ---- The writer

// Fails the rename that would put a new file in place.
class FailingRename : public kx::io::FileSeam {
public:
    // Only rename is overridden, and it throws the error whose text the failure test looks for in
    // the writer's message.
    void rename(const QString&, const QString&) override {
        throw kx::io::FileError(QStringLiteral("rename refused"));
    }
};

TEST(StatementDatabaseWriter, ReplacesAnOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("PenwickDB.mdb");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older database");
    }
    QString error;
    // The password contains ';', a single quote and a double quote, characters that have a meaning
    // in a connection string.
    ASSERT_TRUE(kx::statement::writeStatementDatabase(path, "s3cret;'\"x", &error))
        << error.toStdString();
    Connection c;
    // Here the value is wrapped in single quotes and its inner single quote is doubled, so the ';'
    // is not read as a separator.
    c.open(jet(path, "'s3cret;''\"x'")); // quoted as in a connection string
    EXPECT_EQ(c.openTable("StatementTransactions")->recordCount(), 1);
    c.close();
    // Only the target must remain: no temporary or leftover files, hidden ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PenwickDB.mdb"});
}

TEST(StatementDatabaseWriter, FailureLeavesTheOldFileAndNoLeftovers) {
    QTemporaryDir dir;
    const QString path = dir.filePath("PenwickDB.mdb");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's database");
    }
    FailingRename seam;
    // The seam is global. It is reset right after the call, before any assertion could end the
    // test, so later tests use the normal file operations.
    kx::io::FileSeam::set(&seam);
    QString error;
    const bool written = kx::statement::writeStatementDatabase(path, "pw", &error);
    kx::io::FileSeam::set(nullptr);
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains("rename refused")) << error.toStdString();
    // The message must not contain the password followed by a quote, as it would if a quoted
    // password were echoed.
    EXPECT_FALSE(error.contains("pw\"")) << "the message names no password";
    // The old file keeps its bytes exactly when the replacing rename fails.
    EXPECT_EQ(fileBytes(path), QByteArray("the user's database"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PenwickDB.mdb"});
}

TEST(StatementDatabaseWriter, LeavesAFileInUseAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("PenwickDB.mdb");
    QString error;
    ASSERT_TRUE(kx::statement::writeStatementDatabase(path, "pw", &error)) << error.toStdString();
    const QByteArray before = fileBytes(path);
    {
        Connection user;
        user.open(jet(path, "pw"));
        // While a connection holds the file, a second write must refuse with "already in use" and
        // leave the bytes unchanged.
        EXPECT_FALSE(kx::statement::writeStatementDatabase(path, "pw", &error));
        EXPECT_TRUE(error.contains("already in use")) << error.toStdString();
        EXPECT_EQ(fileBytes(path), before);
        // The open connection still works on the file it opened.
        EXPECT_EQ(user.openTable("StatementTransactions")->recordCount(), 1);
        user.close();
    }
    // Once the user's connection is closed, writing succeeds again.
    EXPECT_TRUE(kx::statement::writeStatementDatabase(path, "pw", &error)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PenwickDB.mdb"});
}

TEST(StatementDatabaseWriter, RefusesAnEmptyPasswordAndReadsOnlyAScriptThatHasOne) {
    QTemporaryDir dir;
    QString error, password;
    // An empty password is refused before any file is created.
    EXPECT_FALSE(kx::statement::writeStatementDatabase(dir.filePath("a.mdb"), "", &error));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.mdb")));

    struct ScriptCase {
        QByteArray text;
        bool found;
    };
    // Only the first case has a password: it is the last quoted argument of vrnOpenAccessDatabase
    // on the second 0xB6-joined line of StartupAction. An empty argument, a missing argument, or
    // the call standing under another key all give false.
    const ScriptCase cases[] = {
        {"Title=X\r\nStartupAction=.Load\xB6vrnOpenAccessDatabase \"DB\" \"f.mdb\" \"k;1\"\r\n",
         true},
        {"StartupAction=vrnOpenAccessDatabase \"DB\" \"f.mdb\" \"\"\r\n", false},
        {"StartupAction=vrnOpenAccessDatabase \"DB\" \"f.mdb\"\r\n", false},
        {"StartupAction=vrnOpenTable \"DB\" \"T\" \"\"\r\nX=vrnOpenAccessDatabase \"a\" \"b\" "
         "\"c\"",
         false},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QFile f(dir.filePath("RUNTIME.PUB"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        // The password is cleared so a value left from an earlier case cannot pass the check.
        password.clear();
        EXPECT_EQ(kx::statement::passwordFromScript(f.fileName(), &password, &error), c.found);
        if (c.found) {
            EXPECT_EQ(password, "k;1");
        }
    }
    // A script file that does not exist gives false.
    EXPECT_FALSE(kx::statement::passwordFromScript(dir.filePath("none"), &password, &error));
}

// ---- Installing the database into the application folder

TEST(InstallDatabase, KeepsAChangedInstalledCopyAsABackup) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    };
    // Runs the install script with cmake -P. SOURCE and TARGET are passed as -D definitions, which
    // must come before -P to be seen by the script.
    auto install = [&] {
        return QProcess::execute(QStringLiteral(KX_TEST_CMAKE),
                                 {"-DSOURCE=" + dir.filePath("built.mdb"),
                                  "-DTARGET=" + dir.filePath("app/PenwickDB.mdb"), "-P",
                                  QStringLiteral(KX_TEST_INSTALL_SCRIPT)});
    };
    auto backups = [&] {
        // Backups are the target's name followed by a middle part and ".bak"; only files in the
        // app folder count.
        return QDir(dir.filePath("app")).entryList({"PenwickDB.mdb.*.bak"}, QDir::Files);
    };
    write("built.mdb", "first build");
    ASSERT_EQ(install(), 0);
    EXPECT_EQ(fileBytes(dir.filePath("app/PenwickDB.mdb")), QByteArray("first build"));

    // Installing the same bytes again keeps no backup.
    ASSERT_EQ(install(), 0); // the same file: nothing to keep
    EXPECT_TRUE(backups().isEmpty());

    // This simulates user edits, so the installed copy differs from the last build. The next
    // install must replace it, keep the edited bytes in one backup and leave no ".new" staging
    // file.
    write("app/PenwickDB.mdb", "the user's statements");
    write("built.mdb", "second build");
    ASSERT_EQ(install(), 0);
    EXPECT_EQ(fileBytes(dir.filePath("app/PenwickDB.mdb")), QByteArray("second build"));
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(fileBytes(dir.filePath("app/" + backups().first())),
              QByteArray("the user's statements"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("app/PenwickDB.mdb.new")));
}

// ---- PenwickDemo's package

struct ItemCase {
    const char* file; // in <build>/statement, or empty for the plug-in
    ItemKind kind;
};

// The items are listed in package order. Index 3 is the plug-in, which the later tests rely on.
const ItemCase kItems[] = {
    {"images/Splash-Final.png", ItemKind::Image},
    {"images/alert2.png", ItemKind::Image},
    {"images/questionmark.png", ItemKind::Image},
    {"", ItemKind::PlugIn},
    {"images/background.png", ItemKind::Image},
    {"images/LOGO.png", ItemKind::Image},
    {"images/startbutton.png", ItemKind::Image},
    {"images/1.png", ItemKind::Image},
    {"images/2.png", ItemKind::Image},
    {"images/3.png", ItemKind::Image},
    {"images/4.png", ItemKind::Image},
    {"images/printer2.png", ItemKind::Image},
    {"images/orangecheckmark.png", ItemKind::Image},
    {"PenwickDEMO.dbr", ItemKind::Report},
    {"StatementDetailsDEMO.dbr", ItemKind::Report},
    {"StatementDetailsCntndDEMO.dbr", ItemKind::Report},
    {"RUNTIME.PUB", ItemKind::Script},
};

class Package : public ::testing::Test {
protected:
    // The package is opened once for the suite and shared by its tests through the static reader.
    static void SetUpTestSuite() {
        reader = std::make_unique<PackageReader>(
            PackageReader::open(QFile::encodeName(kAppDir + "/PenwickDemo").toStdString()));
    }
    static void TearDownTestSuite() { reader.reset(); }
    static std::unique_ptr<PackageReader> reader;
};
std::unique_ptr<PackageReader> Package::reader;

// The name the script uses for a file of the authoring folder.
std::string itemName(const char* file) {
    std::string folder = KX_TEST_PROJECT_DIR, name = file;
    // This uses the same separator rule as the fixture. Folder "C:\proj\" and file "images/1.png"
    // give "C:\proj\images\1.png".
    const char sep = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos
                         ? '\\'
                         : '/';
    while (!folder.empty() && folder.back() == sep)
        folder.pop_back();
    for (char& c : name)
        if (c == '/')
            c = sep;
    return folder + sep + name;
}

TEST_F(Package, ListsTheSeventeenItemsInOrderWithTheirKindsAndNames) {
    const auto& items = reader->items();
    ASSERT_EQ(items.size(), std::size(kItems));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(kItems[i].file);
        EXPECT_EQ(items[i].kind, kItems[i].kind);
        std::string expected = itemName(kItems[i].file);
        // The plug-in and the script are named by fixed strings rather than by paths under the
        // authoring folder.
        if (kItems[i].kind == ItemKind::PlugIn)
            expected = "C:\\Program Files\\Kestrom 5\\PlugIns\\KestromVarnel\\KestromVarnel.kxr";
        else if (kItems[i].kind == ItemKind::Script)
            expected = "RUNTIME.PUB";
        EXPECT_EQ(items[i].name, expected);
    }
    // The splash is the first item, so splash() must name the same image.
    EXPECT_EQ(reader->splash().name, items.front().name);
    EXPECT_EQ(reader->splash().kind, ItemKind::Image);
}

// The script refers to pictures and reports by the very names of the items
// (all but the splash, which only the file table names).
TEST_F(Package, ScriptNamesItsItemsAsThePackageDoes) {
    const QByteArray script = toQBytes(reader->read("RUNTIME.PUB"));
    for (const auto& item : reader->items()) {
        // The splash is skipped; only the file table names it.
        if (item.name == reader->splash().name)
            continue;
        if (item.kind == ItemKind::Image || item.kind == ItemKind::Report) {
            // Each name is searched for as raw bytes anywhere in the script.
            const QByteArray quoted = QByteArray::fromStdString(item.name);
            EXPECT_TRUE(script.contains(quoted)) << item.name;
        }
    }
}

TEST_F(Package, ItemsUnpackToTheBuiltFiles) {
    for (std::size_t i = 0; i < std::size(kItems); ++i) {
        const auto& item = reader->items()[i];
        SCOPED_TRACE(item.name);
        // The plug-in is compared with the built plug-in file, and every other item with its file
        // under the statement build folder.
        const QString file = kItems[i].kind == ItemKind::PlugIn
                                 ? QStringLiteral(KX_TEST_PLUGIN_FILE)
                                 : QStringLiteral(KX_TEST_STATEMENT_DIR "/") + kItems[i].file;
        const QByteArray built = fileBytes(file);
        ASSERT_FALSE(built.isEmpty());
        EXPECT_TRUE(toQBytes(reader->read(item)) == built);
        // Only the plug-in and the reports record an unpacked size, equal to the built file's
        // size, and their stored bytes must begin with the two bytes shown. Other items record 0.
        if (kItems[i].kind == ItemKind::PlugIn || kItems[i].kind == ItemKind::Report) {
            EXPECT_EQ(item.unpackedSize, std::uint32_t(built.size()));
            EXPECT_TRUE(toQBytes(reader->readStored(item)).startsWith("\x78\xDA"));
        } else {
            EXPECT_EQ(item.unpackedSize, 0u);
        }
    }
    // Index 3 is the plug-in, and its unpacked bytes begin with the ELF signature.
    EXPECT_TRUE(toQBytes(reader->read(reader->items()[3]))
                    .startsWith("\x7F"
                                "ELF"));
}

TEST_F(Package, HostRecordOfFiftyOneBytesFollowsThePlugIn) {
    const auto& items = reader->items();
    ASSERT_EQ(reader->hostRecord().size(), 51u);
    EXPECT_EQ(reader->hostRecord()[0], 49);
    EXPECT_EQ(reader->hostRecord()[1], 0);
    // The plug-in's offset is 108544 plus the stored sizes of the three images that come before
    // it.
    EXPECT_EQ(items[3].offset,
              108544u + items[0].storedSize + items[1].storedSize + items[2].storedSize);
    // Items lie back to back, except that a 51-byte host record sits after item 3. For example,
    // the plug-in at offset o with stored size s puts item 4 at o + s + 51.
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        EXPECT_EQ(items[i].offset + items[i].storedSize + (i == 3 ? 51u : 0u), items[i + 1].offset)
            << i;
}

// ---- The application folder

TEST(AppFolder, HoldsTheLauncherThePlayerAndTheDatabase) {
    const QDir app(kAppDir);
    QStringList files = app.entryList(QDir::Files);
    for (const char* f : {"PenwickDemo", "KXPlay5", "PenwickDB.mdb"})
        EXPECT_TRUE(files.contains(f)) << f;
    EXPECT_TRUE(QFileInfo(app.filePath("PenwickDemo")).isExecutable());
    EXPECT_TRUE(QFileInfo(app.filePath("KXPlay5")).isExecutable());
    // The installed player must be byte for byte the built player.
    EXPECT_TRUE(fileBytes(app.filePath("KXPlay5")) == fileBytes(QStringLiteral(KX_TEST_PLAYER)));
    // The launcher inside is the built one, stripped, unchanged up to its package.
    const QByteArray launcher = fileBytes(QStringLiteral(KX_TEST_LAUNCHER));
    // The launcher file must begin with the built launcher's bytes, and the package follows after
    // them.
    EXPECT_TRUE(fileBytes(app.filePath("PenwickDemo")).startsWith(launcher));

    Connection c;
    // The database installed in the application folder must open with the configured password.
    EXPECT_NO_THROW(c.open(jet(app.filePath("PenwickDB.mdb"), kDbPassword)));
}

} // namespace
