/*
 * Drives the embedded engine end to end through the Jet-style connection API: opening, schema
 * reports, record set updates, commands, compaction and reading through both cursor kinds, all on
 * files in a per-test temporary folder. Tests build files with makeDatabase or createDatabase,
 * work through Connection, record sets and Command, and check failures as message text through
 * errorOf. Some tests run the external sqlite3 tool to write file forms the engine would not write
 * itself. The compaction test installs a FailingSeam as the process-wide file seam and must set it
 * back to nullptr before anything else touches files.
 */
#include "platform/data/ClientRecordSet.h"
#include "platform/data/Command.h"
#include "platform/data/Connection.h"
#include "platform/data/Currency.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/io/FileError.h"
#include "platform/io/FileSeam.h"
#include "tests/support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace kx::data;

namespace {

// Anything in extra goes after the data source, so callers pass password or mode keys that each
// end in a semicolon.
QString jet(const QString& path, const QString& extra = {}) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;%2").arg(path, extra);
}

// Returns the SHA-256 of the whole file, or an empty array when the file cannot be opened; tests
// compare digests taken before and after to prove a file was left byte for byte unchanged.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A DataError becomes its message and success becomes the fixed text "<no error>", so both
// outcomes compare as strings; any other exception type escapes and fails the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DataError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

class Embedded : public ::testing::Test {
protected:
    // Each test gets a fresh folder, and file() turns a bare name into a path inside it.
    QTemporaryDir dir;
    QString file(const QString& name) { return dir.filePath(name); }

    // A database with a table of each kind of key.
    QString makeDatabase(const QString& name, const QString& password = {}) {
        // Creation takes the password under "New Database Password" while opening takes it under
        // "Database Password"; both are added only when a password is given.
        QString path = file(name);
        QString pw = password.isEmpty()
                         ? QString()
                         : QStringLiteral("Jet OLEDB:New Database Password=%1;").arg(password);
        createDatabase(jet(path, pw));
        Connection c;
        c.open(jet(path, password.isEmpty()
                             ? QString()
                             : QStringLiteral("Jet OLEDB:Database Password=%1;").arg(password)));
        // People ends with IDs 1 (Anna) and 2 (bob); Log has no key and two identical ('a', 1)
        // rows, which the update tests use to tell rowid from original-value location.
        c.execute(QStringLiteral(
            "CREATE TABLE People (ID COUNTER PRIMARY KEY, Name TEXT(50) NOT NULL, City TEXT(30), "
            "Balance CURRENCY DEFAULT 0, Active BIT DEFAULT True, Added DATETIME DEFAULT Now(), "
            "Notes MEMO, Photo LONGBINARY)"));
        c.execute(QStringLiteral("CREATE TABLE Log (Msg TEXT(50), N LONG)"));
        c.execute(QStringLiteral(
            "INSERT INTO People (Name, City, Balance) VALUES ('Anna', 'Oslo', 10.5)"));
        c.execute(QStringLiteral("INSERT INTO People (Name, City) VALUES ('bob', NULL)"));
        // Three statements separated by semicolons go through one execute call.
        c.execute(
            QStringLiteral("INSERT INTO Log VALUES ('a', 1); INSERT INTO Log VALUES ('a', 1); "
                           "INSERT INTO Log VALUES ('b', 2)"));
        return path;
    }
};

} // namespace

TEST_F(Embedded, OpenFailuresAreClearAndChangeNothing) {
    QString locked = makeDatabase(QStringLiteral("locked.mdb"), QStringLiteral("s3cret"));
    QString garbage = file(QStringLiteral("garbage.mdb"));
    {
        QFile g(garbage);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // The explicit length keeps the terminating NUL of the header, which the char pointer
        // constructor alone would stop before; the file thus starts like an SQLite file but is not
        // one.
        g.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x5a'));
    }
    QString missing = file(QStringLiteral("missing.mdb"));
    struct Case {
        QString connection;
        QString message;
    } cases[] = {
        {jet(missing), QStringLiteral("Could not find file '%1'.").arg(missing)},
        {QStringLiteral("Provider=SQLOLEDB;Data Source=x"),
         QStringLiteral("Provider cannot be found. It may not be properly installed.")},
        {jet(locked), QStringLiteral("Not a valid password.")},
        {jet(locked, QStringLiteral("Jet OLEDB:Database Password=wrong;")),
         QStringLiteral("Not a valid password.")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"unterminated"),
         QStringLiteral("Format of the initialization string does not conform to the OLE DB "
                        "specification.")},
    };
    QByteArray before = digest(locked), garbageBefore = digest(garbage);
    // Every failed open must leave the connection closed and report the exact message.
    for (const auto& c : cases) {
        Connection conn;
        EXPECT_EQ(errorOf([&] { conn.open(c.connection); }), c.message)
            << c.connection.toStdString();
        EXPECT_FALSE(conn.isOpen());
    }
    Connection conn;
    // Only the start of the message is fixed for a file with a foreign format.
    EXPECT_TRUE(errorOf([&] {
                    conn.open(jet(garbage));
                }).startsWith(QStringLiteral("Unrecognized database format")));
    // An unsupported extended property is named in the refusal.
    EXPECT_TRUE(errorOf([&] {
                    conn.open(jet(locked, QStringLiteral("Extended Properties=\"Excel 8.0;\";")));
                }).contains(QStringLiteral("Excel 8.0")));
    // None of the failed opens wrote to the files or created the missing one.
    EXPECT_EQ(digest(locked), before);
    EXPECT_EQ(digest(garbage), garbageBefore);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(Embedded, OlderFilesGetJetsTrueAndUnicodeKeysOnce) {
    // A file as earlier versions wrote it: True stored as 1, text keys in
    // SQLite's ASCII-only NOCASE order.
    const QString path = file(QStringLiteral("old.mdb"));
    createDatabase(jet(path));
    QProcess p;
    p.start(QStringLiteral("sqlite3"),
            {path, QStringLiteral("CREATE TABLE f (id INTEGER, b BIT, name TEXT COLLATE NOCASE); "
                                  "CREATE UNIQUE INDEX \"f.n\" ON f (name); "
                                  "INSERT INTO f VALUES (1, 1, 'b'), (2, 0, '\u00c9'), "
                                  "(3, 1, 'a'), (4, 0, '\u00e0'); PRAGMA user_version = 1;")});
    // Ten seconds for the external tool; a missing tool shows up here as a timeout and not as a
    // failed check.
    ASSERT_TRUE(p.waitForFinished(10000)) << "sqlite3 tool missing";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    {
        Connection c;
        c.open(jet(path, QStringLiteral("Mode=Read;")));
        // Read-only: left as it is.
        auto rs = c.openRecordSet(QStringLiteral("SELECT COUNT(*) FROM f WHERE b = True"));
        // A read-only open leaves the stored 1s unconverted, so none of them match True.
        EXPECT_EQ(rs->value(0).toInt(), 0);
    }
    Connection c;
    c.open(jet(path));
    auto rs = c.openRecordSet(QStringLiteral("SELECT COUNT(*) FROM f WHERE b = True"));
    // The read-write open converts the file, and rows 1 and 3, stored with 1, now match True.
    EXPECT_EQ(rs->value(0).toInt(), 2);
    // The index finds "é" under "É" and refuses a second one.
    rs = c.openRecordSet(QStringLiteral("SELECT id FROM f WHERE name = '\u00e9'"));
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value(0).toInt(), 2);
    EXPECT_NE(errorOf([&] { c.execute(QStringLiteral("INSERT INTO f VALUES (5, 0, 'A')")); }),
              QStringLiteral("<no error>"));
    // The converted file with its rebuilt index still passes SQLite's own integrity check.
    rs = c.openRecordSet(QStringLiteral("PRAGMA integrity_check"));
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("ok"));
}

TEST_F(Embedded, PasswordFilesAreEncrypted) {
    // The apostrophe in the password shows that it reaches the engine intact through the
    // connection string.
    QString path = makeDatabase(QStringLiteral("enc.mdb"), QStringLiteral("pa'ss"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray all = f.readAll();
    // Neither the SQLite header nor any row text appears in the encrypted bytes.
    EXPECT_FALSE(all.startsWith("SQLite format 3"));
    EXPECT_FALSE(all.contains("Anna"));
    // The sqlite3 tool cannot read it either.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT count(*) FROM People;")});
    ASSERT_TRUE(p.waitForFinished(10000)) << "sqlite3 tool missing";
    EXPECT_NE(p.exitCode(), 0);
    Connection c;
    c.open(jet(path, QStringLiteral("Jet OLEDB:Database Password=pa'ss;")));
    auto rs = c.openRecordSet(QStringLiteral("SELECT Name FROM People ORDER BY ID"));
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("Anna"));
    // createDatabase refuses an existing path and leaves the file as it was.
    EXPECT_EQ(errorOf([&] { createDatabase(jet(path)); }),
              QStringLiteral("Database already exists."));
}

TEST_F(Embedded, JetSqlRunsOnBothEngines) {
    // The same statements run on a plain file (f.mdb) and on a password file (fk.mdb).
    for (QString pw : {QString(), QStringLiteral("k")}) {
        QString path = makeDatabase(QStringLiteral("f%1.mdb").arg(pw), pw);
        Connection c;
        c.open(
            jet(path, pw.isEmpty() ? QString() : QStringLiteral("Jet OLEDB:Database Password=k;")));
        EXPECT_EQ(c.provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        // Only bob matches 'b%'. InStr finds 'C' at 3 without regard to case, DateDiff counts 31 +
        // 29 = 60 days in leap 2024, and DateAdd clamps January 31 plus one month to February 29.
        auto rs = c.openRecordSet(QStringLiteral(
            "SELECT TOP 1 UCase(Name) & '-' & Nz(City, '?') AS Label, Len(Name), IIf(Active, 'y', "
            "'n'), "
            "Year(#3/4/2021#), Format(Balance, '0.00'), Mid('abcdef', 2, 3), InStr('abcabc', 'C'), "
            "DateDiff('d', #1/1/2024#, #3/1/2024#), DateAdd('m', 1, #1/31/2024#) "
            "FROM [People] WHERE Name LIKE 'b%' ORDER BY ID"));
        ASSERT_TRUE(rs) << pw.toStdString();
        ASSERT_EQ(rs->recordCount(), 1);
        QStringList got;
        for (int i = 0; i < rs->columnCount(); ++i)
            got << rs->value(i).toString();
        // DateAdd gives a date, not its text.
        EXPECT_EQ(got, (QStringList{"BOB-?", "3", "y", "2021", "0.00", "bcd", "3", "60",
                                    "2024-02-29T00:00:00.000Z"}));
        // Dropping a column rebuilds the table and keeps its rows and keys.
        c.execute(QStringLiteral("ALTER TABLE People DROP COLUMN Notes"));
        c.execute(QStringLiteral("INSERT INTO People (Name) VALUES ('cy')"));
        auto all = c.openTable(QStringLiteral("People"));
        EXPECT_EQ(all->recordCount(), 3);
        EXPECT_EQ(all->columnIndex(QStringLiteral("Notes")), -1);
        all->moveLast();
        EXPECT_EQ(all->value(QStringLiteral("ID")).toInt(), 3);
        EXPECT_TRUE(all->columns()[0].autoIncrement);
    }
}

TEST_F(Embedded, SchemaReportsJetTypes) {
    QString path = makeDatabase(QStringLiteral("schema.mdb"));
    Connection c;
    c.open(jet(path));
    c.execute(QStringLiteral("CREATE INDEX ByCity ON People (City, Name)"));
    c.execute(QStringLiteral("CREATE VIEW Oslo AS SELECT * FROM People WHERE City = 'Oslo'"));
    // Restrictions are positional, with the table name third; the lower-case "people" still
    // matches People.
    auto cols = c.openSchema(SchemaKind::Columns, {Value(), Value(), QStringLiteral("people")});
    QStringList types;
    for (cols->moveFirst(); !cols->eof(); cols->moveNext()) {
        QString t = cols->value(QStringLiteral("TYPE_NAME")).toString();
        Value len = cols->value(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"));
        types << cols->value(QStringLiteral("COLUMN_NAME")).toString() + u' ' + t +
                     (len.isNull() ? QString() : QStringLiteral("(%1)").arg(len.toInt()));
        if (cols->value(QStringLiteral("COLUMN_NAME")).toString() == u"Added") {
            EXPECT_EQ(cols->value(QStringLiteral("COLUMN_DEFAULT")).toString(),
                      QStringLiteral("Now()"));
        }
        if (cols->value(QStringLiteral("COLUMN_NAME")).toString() == u"Name") {
            EXPECT_FALSE(cols->value(QStringLiteral("IS_NULLABLE")).toBool());
        }
    }
    // Columns come in table order, with Jet type names and a length only for text columns.
    EXPECT_EQ(types,
              (QStringList{"ID AutoInc", "Name String(50)", "City String(30)", "Balance Currency",
                           "Active Boolean", "Added DateTime", "Notes Memo", "Photo Picture"}));
    auto tables = c.openSchema(SchemaKind::Tables);
    QStringList names;
    for (; !tables->eof(); tables->moveNext())
        names << tables->value(QStringLiteral("TABLE_NAME")).toString() + u':' +
                     tables->value(QStringLiteral("TABLE_TYPE")).toString();
    // Tables and views are listed together, sorted by name.
    EXPECT_EQ(names, (QStringList{"Log:TABLE", "Oslo:VIEW", "People:TABLE"}));
    // For indexes the table name is the fifth restriction; each row is one column of an index,
    // with its position within that index.
    auto idx = c.openSchema(SchemaKind::Indexes,
                            {Value(), Value(), Value(), Value(), QStringLiteral("People")});
    QStringList ix;
    for (; !idx->eof(); idx->moveNext())
        ix << QStringLiteral("%1/%2/%3/%4")
                  .arg(idx->value(QStringLiteral("INDEX_NAME")).toString(),
                       idx->value(QStringLiteral("COLUMN_NAME")).toString())
                  .arg(idx->value(QStringLiteral("ORDINAL_POSITION")).toInt())
                  .arg(idx->value(QStringLiteral("PRIMARY_KEY")).toBool());
    EXPECT_EQ(ix, (QStringList{"PrimaryKey/ID/1/1", "ByCity/City/1/0", "ByCity/Name/2/0"}));
    c.execute(QStringLiteral("DROP INDEX ByCity ON People"));
    // Here the third restriction, the index name, is used alone; the dropped index no longer
    // reports any row.
    idx = c.openSchema(SchemaKind::Indexes, {Value(), Value(), QStringLiteral("ByCity")});
    EXPECT_EQ(idx->recordCount(), 0);
}

TEST_F(Embedded, UpdatesByKeyRowidAndOriginalValues) {
    QString path = makeDatabase(QStringLiteral("upd.mdb"));
    Connection c;
    c.open(jet(path));

    // By primary key; the insert shows the AutoInc value and defaults.
    auto people = c.openTable(QStringLiteral("People"));
    // After update, the new row shows its AutoInc value 3 and the Active and Added defaults filled
    // in, and the Balance text converts exactly to 123456 units.
    people->addNew();
    people->setValue(QStringLiteral("Name"), QStringLiteral("Cleo"));
    people->setValue(QStringLiteral("Balance"), QStringLiteral("12.3456"));
    people->update();
    EXPECT_EQ(people->value(QStringLiteral("ID")).toInt(), 3);
    EXPECT_EQ(people->value(QStringLiteral("Active")), Value(true));
    EXPECT_EQ(people->value(QStringLiteral("Added")).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(people->value(QStringLiteral("Balance")).value<Currency>().units(), 123456);
    // Setting a value on the current row and calling update writes by primary key and changes only
    // City in row 1.
    people->moveFirst();
    people->setValue(QStringLiteral("City"), QStringLiteral("Bergen"));
    people->update();
    auto check = c.openRecordSet(QStringLiteral("SELECT City, Balance FROM People WHERE ID = 1"));
    EXPECT_EQ(check->value(0).toString(), QStringLiteral("Bergen"));
    check = c.openRecordSet(QStringLiteral("SELECT Balance FROM People WHERE ID = 3"));
    EXPECT_EQ(check->value(0).value<Currency>().units(), 123456);

    // By rowid: Log has no key, SELECT * brings the rowid along.
    auto log = c.openRecordSet(QStringLiteral("SELECT * FROM Log"));
    // The rowid travels with the row but is not counted as a column.
    EXPECT_EQ(log->columnCount(), 2);
    // The two ('a', 1) rows differ only by rowid: setting N = 5 and then deleting touch only the
    // second one, leaving count 2 and sum 1 + 2 = 3.
    log->moveTo(2); // the second of two equal rows
    log->setValue(QStringLiteral("N"), 5);
    log->update();
    log->deleteRecord();
    check = c.openRecordSet(QStringLiteral("SELECT count(*), sum(N) FROM Log"));
    EXPECT_EQ(check->value(0).toInt(), 2);
    EXPECT_EQ(check->value(1).toInt(), 3); // ('a', 1) and ('b', 2) remain

    // By original values: fails when they match more than one row.
    c.execute(QStringLiteral("INSERT INTO Log VALUES ('b', 2)"));
    // With an explicit column list there is no rowid and Log has no key, so rows are found by the
    // values they were read with.
    auto byValues = c.openRecordSet(QStringLiteral("SELECT Msg, N FROM Log ORDER BY Msg"));
    byValues->moveFirst(); // ('a', 1): unique
    byValues->setValue(1, 7);
    byValues->update();
    // ORDER BY Msg puts one of the two ('b', 2) rows last; matching both, it can be neither
    // updated nor deleted.
    byValues->moveLast(); // ('b', 2): twice
    byValues->setValue(1, 9);
    EXPECT_EQ(errorOf([&] { byValues->update(); }), QString::fromUtf8(messages::rowNotLocated));
    // cancelUpdate drops the pending 9 so that the delete attempt starts from the row as it was
    // read.
    byValues->cancelUpdate();
    EXPECT_EQ(errorOf([&] { byValues->deleteRecord(); }),
              QString::fromUtf8(messages::rowNotLocated));
    // Sum 7 + 2 + 2 = 11 over 3 rows: only the unique row changed.
    check = c.openRecordSet(QStringLiteral("SELECT sum(N), count(*) FROM Log"));
    EXPECT_EQ(check->value(0).toInt(), 11);
    EXPECT_EQ(check->value(1).toInt(), 3);

    // A row changed behind the record set's back is found again by resync.
    c.execute(QStringLiteral("UPDATE People SET Name = 'Changed' WHERE ID = 2"));
    // Position 2 is bob's row, ID 2; resync rereads it by key.
    people->moveTo(2);
    people->resync();
    EXPECT_EQ(people->value(QStringLiteral("Name")).toString(), QStringLiteral("Changed"));
    c.execute(QStringLiteral("DELETE * FROM People WHERE ID = 2"));
    EXPECT_EQ(errorOf([&] { people->resync(); }), QString::fromUtf8(messages::rowDeleted));

    // Results of joins and expressions are read-only.
    auto joined = c.openRecordSet(QStringLiteral("SELECT Name, 1 + 1 AS Two FROM People"));
    EXPECT_FALSE(joined->canModify());
    // A computed column still gets a type, Integer for 1 + 1.
    EXPECT_EQ(joined->columns()[1].type, DataType::Integer);
}

TEST_F(Embedded, CommandsBindParameters) {
    QString path = makeDatabase(QStringLiteral("cmd.mdb"));
    Connection c;
    c.open(jet(path));
    Command cmd(c);
    cmd.setText(QStringLiteral("INSERT INTO Log (Msg, N) VALUES (?, ?)"));
    // Parameter fields in order: name, type, direction, size, value. The message text would end
    // the statement if pasted into the SQL, but bound it is stored as plain text, and execute
    // reports one row affected.
    cmd.parameters() = {
        Parameter{QStringLiteral("m"), DataType::VarWChar, ParameterDirection::Input, 50,
                  QStringLiteral("x'); DROP TABLE Log; --")},
        Parameter{QStringLiteral("n"), DataType::Integer, ParameterDirection::Input, 0, 42}};
    EXPECT_EQ(cmd.execute(), 1);
    cmd.setText(QStringLiteral("SELECT N FROM Log WHERE Msg = ?"));
    // Dropping the second parameter leaves one value for the single placeholder.
    cmd.parameters().removeLast();
    auto rs = cmd.open();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toInt(), 42);
    cmd.parameters().clear();
    // With no values bound for a placeholder, open fails with Jet's missing-parameter message.
    EXPECT_TRUE(errorOf([&] { cmd.open(); }).startsWith(QStringLiteral("No value given")));
    // Stored procedures are saved queries; there is none of that name.
    cmd.setType(CommandType::StoredProcedure);
    EXPECT_TRUE(c.capabilities().storedProcedures);
    // As a stored procedure the command text is looked up as a saved query name.
    EXPECT_EQ(errorOf([&] { cmd.open(); }),
              QStringLiteral("The Microsoft Jet database engine cannot find the input table or "
                             "query 'SELECT N FROM Log WHERE Msg = ?'."));
    // Declared parameters take their values in the order they are declared.
    cmd.setType(CommandType::Text);
    // [least n] is the same parameter as [Least N], so names compare without regard to case; Msg
    // <> 'A' also drops both 'a' rows for the same reason.
    cmd.setText(QStringLiteral("PARAMETERS [Least N] Long, who Text(50); SELECT COUNT(*) FROM Log "
                               "WHERE Msg <> who AND N >= [Least N] AND N <= [least n] + 10"));
    cmd.parameters() = {
        Parameter{QStringLiteral("Least N"), DataType::Integer, ParameterDirection::Input, 0, 1},
        Parameter{QStringLiteral("who"), DataType::VarWChar, ParameterDirection::Input, 50,
                  QStringLiteral("A")}};
    rs = cmd.open();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toInt(), 1); // "b": "a" is "A", 42 is over 11
}

namespace {

// Fails the n-th step taken through the file seam.
class FailingSeam : public kx::io::FileSeam {
public:
    // failAt_ is 1-based and counts every call across all three overrides.
    explicit FailingSeam(int failAt) : failAt_(failAt) {}
    // step() runs first through the comma operator; when it throws, the real operation for that
    // step never happens.
    void syncFile(const QString& p) override { step(), FileSeam::syncFile(p); }
    void syncFolder(const QString& p) override { step(), FileSeam::syncFolder(p); }
    void rename(const QString& a, const QString& b) override { step(), FileSeam::rename(a, b); }
    // Total number of seam calls seen so far, including the one that threw.
    int steps = 0;

private:
    void step() {
        if (++steps == failAt_)
            throw kx::io::FileError(QStringLiteral("injected failure"));
    }
    int failAt_;
};

} // namespace

TEST_F(Embedded, CompactionKeepsRowsAndPasswordAndFailsCleanly) {
    // sourcePassword protects the source, destinationExtra goes into the destination connection
    // string, and openWith is the password the compacted file must then need, empty for none.
    struct Case {
        QString sourcePassword, destinationExtra, openWith;
    } cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("pw"), QStringLiteral("Jet OLEDB:Database Password=pw;"),
         QStringLiteral("pw")},
        {QStringLiteral("pw"), QStringLiteral("Jet OLEDB:Database Password=new;"),
         QStringLiteral("new")},
        {QString(),
         QStringLiteral("Jet OLEDB:Database Password=pw;Jet OLEDB:Encrypt Database=True;"),
         QStringLiteral("pw")},
        {QStringLiteral("pw"), QStringLiteral("Jet OLEDB:Database Password=;"), QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        QString src = makeDatabase(QStringLiteral("c%1.mdb").arg(n), c.sourcePassword);
        // Destinations are c0.$$$, c1.$$$ and so on, matching the sources c0.mdb, c1.mdb.
        QString dst = file(QStringLiteral("c%1.$$$").arg(n++));
        QString srcConn =
            jet(src, c.sourcePassword.isEmpty()
                         ? QString()
                         : QStringLiteral("Jet OLEDB:Database Password=%1;").arg(c.sourcePassword));
        QByteArray before = digest(src);
        // Any failing step leaves no destination and the source as it was.
        for (int failAt = 1; failAt <= 3; ++failAt) {
            FailingSeam seam(failAt);
            // Set back to nullptr right after the call, so the checks below and the next round use
            // real file operations.
            kx::io::FileSeam::set(&seam);
            EXPECT_EQ(errorOf([&] { compactDatabase(srcConn, jet(dst, c.destinationExtra)); }),
                      QStringLiteral("injected failure"));
            kx::io::FileSeam::set(nullptr);
            // Failing at step 1 or 2 leaves no destination; at step 3 the rename has already
            // happened, so the file is removed by hand.
            if (failAt < 3) {
                EXPECT_FALSE(QFile::exists(dst));
            } else {
                QFile::remove(dst); // renamed before the folder sync failed
            }
            // No hidden temporary file may be left in the folder after any failure.
            EXPECT_EQ(
                QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Hidden | QDir::Files),
                QStringList());
        }
        // No failed attempt changed the source.
        EXPECT_EQ(digest(src), before);
        compactDatabase(srcConn, jet(dst, c.destinationExtra));
        Connection conn;
        // A wrong password is refused only when the copy has one; a copy without a password opens
        // whatever key is given.
        EXPECT_EQ(errorOf([&] {
                      conn.open(jet(dst, QStringLiteral("Jet OLEDB:Database Password=bad;")));
                  }),
                  c.openWith.isEmpty() ? QStringLiteral("<no error>")
                                       : QStringLiteral("Not a valid password."));
        conn.open(
            jet(dst, c.openWith.isEmpty()
                         ? QString()
                         : QStringLiteral("Jet OLEDB:Database Password=%1;").arg(c.openWith)));
        auto rs = conn.openRecordSet(QStringLiteral("SELECT count(*) FROM People"));
        // Both rows made by makeDatabase came through compaction.
        EXPECT_EQ(rs->value(0).toInt(), 2);
        conn.execute(QStringLiteral("INSERT INTO People (Name) VALUES ('next')"));
        rs = conn.openRecordSet(QStringLiteral("SELECT max(ID) FROM People"));
        EXPECT_EQ(rs->value(0).toInt(), 3); // the AutoInc counter went along
        // A second compaction onto the existing destination is refused.
        EXPECT_EQ(errorOf([&] { compactDatabase(srcConn, jet(dst)); }),
                  QStringLiteral("Database already exists."));
    }
    // Encryption without a database password is refused before anything is written.
    EXPECT_EQ(errorOf([&] {
                  compactDatabase(jet(file(QStringLiteral("c0.mdb"))),
                                  jet(file(QStringLiteral("x.$$$")),
                                      QStringLiteral("Jet OLEDB:Encrypt Database=True;")));
              }),
              QStringLiteral("Encrypting a database needs a database password."));
}

TEST_F(Embedded, ServerCursorReadsAsItGoesAndWritesBack) {
    QString path = makeDatabase(QStringLiteral("server.mdb"));
    Connection c;
    c.open(jet(path));
    ASSERT_TRUE(c.capabilities().serverCursors);
    c.execute(QStringLiteral(
        "INSERT INTO People (Name) VALUES ('cy'); INSERT INTO People (Name) VALUES ('di')"));
    // Rows after this query: bob (2), cy (3), di (4).
    auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM People WHERE ID > 1"),
                              CursorLocation::Server);
    ASSERT_EQ(rs->cursorLocation(), CursorLocation::Server);
    // No rowid is added, so all 8 People columns and nothing more.
    EXPECT_EQ(rs->columnCount(), 8);
    EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("bob"));
    rs->moveNext();
    Bookmark cy = rs->bookmark();
    // Asking for the count after moving by one row still gives all 3.
    EXPECT_EQ(rs->recordCount(), 3);
    rs->moveLast();
    EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("di"));
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    // Returns whether the bookmarked row was found; the update then changes cy's City through the
    // cursor.
    ASSERT_TRUE(rs->moveToBookmark(cy));
    rs->setValue(QStringLiteral("City"), QStringLiteral("Kiel"));
    rs->update();
    EXPECT_EQ(rs->value(QStringLiteral("City")).toString(), QStringLiteral("Kiel"));
    rs->addNew();
    rs->setValue(QStringLiteral("Name"), QStringLiteral("ed"));
    rs->update();
    // The added row takes ID 5, since ID 3 went to cy and 4 to di, and sits at the end as record
    // 4.
    EXPECT_EQ(rs->value(QStringLiteral("ID")).toInt(), 5);
    EXPECT_EQ(rs->recordNumber(), 4);
    rs->moveFirst();
    rs->deleteRecord();
    // Deleting the first row, bob, leaves the cursor on the next one, cy.
    EXPECT_EQ(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("cy"));
    // Sorting is refused on a server cursor.
    EXPECT_THROW(rs->setSort(QStringLiteral("Name")), DataError);
    rs->requery();
    QStringList names;
    for (; !rs->eof(); rs->moveNext())
        names << rs->value(QStringLiteral("Name")).toString() + u'/' +
                     rs->value(QStringLiteral("City")).toString();
    // After requery the NULL cities read as empty strings.
    EXPECT_EQ(names, (QStringList{"cy/Kiel", "di/", "ed/"}));
    auto empty = c.openRecordSet(QStringLiteral("SELECT * FROM People WHERE ID > 100"),
                                 CursorLocation::Server);
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->recordCount(), 0);

    // The count comes before the rows are read, and follows the changes made
    // through the cursor before and after the rows are all read.
    auto counted = c.openRecordSet(QStringLiteral("SELECT * FROM People WHERE ID > 2"),
                                   CursorLocation::Server);
    // cy, di and ed match. The count is 3 before any row is read, 2 after the delete, 3 again with
    // fay added as record 3, then 2.
    EXPECT_EQ(counted->recordCount(), 3);
    counted->deleteRecord();
    EXPECT_EQ(counted->recordCount(), 2);
    counted->addNew();
    counted->setValue(QStringLiteral("Name"), QStringLiteral("fay"));
    counted->update();
    EXPECT_EQ(counted->recordCount(), 3);
    EXPECT_EQ(counted->recordNumber(), 3);
    counted->moveFirst();
    counted->deleteRecord();
    EXPECT_EQ(counted->recordCount(), 2);
}

// After an insert the record set shows the row as the file holds it, also
// where the column's type or a trigger changes what was given.
TEST_F(Embedded, InsertedRowsShowAsStored) {
    QString path = file(QStringLiteral("stored.mdb"));
    createDatabase(jet(path));
    Connection c;
    c.open(jet(path));
    struct Case {
        const char* type;
        Value given;
        Value shown;
    } cases[] = {
        {"TEXT(20)", QStringLiteral("anna"), QStringLiteral("anna")},
        {"DOUBLE", QStringLiteral("2.50"), 2.5},
        {"CURRENCY", QStringLiteral("0.0001"), QVariant::fromValue(Currency::fromUnits(1))},
        {"DATETIME", makeDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125)),
         makeDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125))},
        // A type SQLite reads as numeric: the text is stored as a number.
        {"FOO", QStringLiteral("1.50"), QStringLiteral("1.5")},
        // SQLite stores NaN as NULL.
        {"DOUBLE", std::numeric_limits<double>::quiet_NaN(), Value()},
    };
    int n = 0;
    // Each case gets its own table, T1 to T6, with an explicit key 7 so that the row can be read
    // back.
    for (const Case& k : cases) {
        const QString table = QStringLiteral("T%1").arg(++n);
        c.execute(
            QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, V %2)").arg(table, k.type));
        auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM %1").arg(table));
        rs->addNew();
        rs->setValue(0, 7);
        rs->setValue(1, k.given);
        rs->update();
        auto fresh = c.openRecordSet(QStringLiteral("SELECT * FROM %1").arg(table));
        // The value the insert shows must equal a fresh read of the file, not the value that was
        // given.
        EXPECT_EQ(rs->value(1), fresh->value(1)) << k.type;
        EXPECT_EQ(rs->value(1), k.shown) << k.type;
    }
    // A trigger changes the row after the insert.
    c.execute(QStringLiteral("CREATE TABLE Shout (ID INTEGER PRIMARY KEY, Name TEXT(20))"));
    QProcess p;
    // The trigger is added through the external tool, and a new connection is opened on the
    // changed file.
    p.start(QStringLiteral("sqlite3"),
            {path, QStringLiteral("CREATE TRIGGER up AFTER INSERT ON Shout BEGIN UPDATE Shout SET "
                                  "Name = upper(Name) WHERE ID = new.ID; END;")});
    ASSERT_TRUE(p.waitForFinished(10000)) << "sqlite3 tool missing";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    Connection again;
    again.open(jet(path));
    auto rs = again.openRecordSet(QStringLiteral("SELECT * FROM Shout"));
    rs->addNew();
    rs->setValue(0, 1);
    rs->setValue(1, QStringLiteral("anna"));
    rs->update();
    // The inserted row is read back after the trigger ran, so it shows the upper-cased name.
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("ANNA"));
}

// Values bound one after another into one statement stay what they were,
// however short or long, through either cursor.
TEST_F(Embedded, EveryValueOfARowIsStoredAsGiven) {
    const QString path = makeDatabase(QStringLiteral("row.mdb"));
    Connection c;
    c.open(jet(path));
    const QDateTime added = makeDateTime(QDate(2026, 7, 1), QTime(9, 30, 15));
    const QString longText(300, QLatin1Char('n'));
    // Dan goes in through the server cursor and Eve through the client cursor, so each check finds
    // exactly one row.
    for (CursorLocation where : {CursorLocation::Server, CursorLocation::Client}) {
        const QString name =
            where == CursorLocation::Server ? QStringLiteral("Dan") : QStringLiteral("Eve");
        auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM People"), where);
        rs->addNew();
        // Values are set out of column order, and Notes holds 300 characters; each must read back
        // unchanged.
        rs->setValue(QStringLiteral("Added"), added);
        rs->setValue(QStringLiteral("Name"), name);
        rs->setValue(QStringLiteral("City"), QStringLiteral("Rome"));
        rs->setValue(QStringLiteral("Notes"), longText);
        rs->update();
        auto fresh = c.openRecordSet(
            QStringLiteral("SELECT Name, City, Notes, Added FROM People WHERE Name = '%1'")
                .arg(name));
        ASSERT_EQ(fresh->recordCount(), 1) << name.toStdString();
        EXPECT_EQ(fresh->value(1).toString(), QStringLiteral("Rome"));
        EXPECT_EQ(fresh->value(2).toString(), longText);
        EXPECT_EQ(fresh->value(3).toDateTime(), added);
    }
}

// A client cursor loads values by a path of its own; they must read as the
// server cursor reads them, row by row, including odd stored forms.
TEST_F(Embedded, ClientAndServerCursorsReadTheSameValues) {
    QString path = file(QStringLiteral("forms.mdb"));
    createDatabase(jet(path));
    Connection c;
    c.open(jet(path));
    c.execute(QStringLiteral("CREATE TABLE Forms (ID INTEGER PRIMARY KEY, T TEXT(50), M MEMO, "
                             "D DATETIME)"));
    // Each row fills T, M and D in some form the engine does not write itself: empty text, NULLs,
    // numbers in text columns, bytes in a memo, and dates that are partial, padded, impossible or
    // not dates at all.
    const char* const rows[] = {
        "'plain', 'x', '2024-02-29 23:59:58'",
        "'', '', '2024-02-29'",
        "NULL, NULL, NULL",
        "12, 1.5, '2024-02-29 23:59'",
        "'caf' || char(233), x'00ff', '2024-02-29 23:59:58.5'",
        "CAST(x'ff41c3' AS TEXT), CAST(x'610062' AS TEXT), '2024-02-29 23:59:58.125'",
        "' blanks ', 'a', ' 2024-02-29 10:00:00 '",
        "'b', 'b', '2024-02-30 10:00:00'",
        "'c', 'c', '2024-02-29T10:00:00'",
        "'d', 'd', 45000.25",
        "'e', 'e', '10:30:00'",
        "'f', 'f', 'not a date'",
        "'g', 'g', '2024-02-29x10:00:00'",
    };
    int id = 0;
    for (const char* r : rows)
        c.execute(QStringLiteral("INSERT INTO Forms VALUES (%1, %2)").arg(++id).arg(r));
    auto client = c.openRecordSet(QStringLiteral("SELECT * FROM Forms"));
    auto server = c.openRecordSet(QStringLiteral("SELECT * FROM Forms"), CursorLocation::Server);
    ASSERT_EQ(client->recordCount(), id);
    for (int r = 1; r <= id; ++r) {
        client->moveTo(r);
        server->moveTo(r);
        // Every column of every row must agree between the two cursors, whatever the stored form.
        for (int col = 0; col < client->columnCount(); ++col)
            EXPECT_EQ(client->value(col), server->value(col)) << "row " << r << " column " << col;
    }
    client->moveTo(1);
    // A plain stored date-time reads as a date-time, and char(233) appended to 'caf' reads back as
    // é.
    EXPECT_EQ(client->value(3), makeDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    client->moveTo(5);
    EXPECT_EQ(client->value(1).toString(), QStringLiteral("caf\u00e9"));
}
