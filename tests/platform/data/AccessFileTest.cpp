// Genuine Access files: read through the driver for Access files, refused
// every change, converted on request. Each test works on a copy of a
// fixture in a temporary folder and checks the copy's bytes afterwards.
#include "platform/data/AccessFile.h"
#include "platform/data/AccessConversion.h"
#include "platform/data/AccessKeys.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/ReadOnlySession.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx::data;

namespace {

// The folder comes from the KX_SHARED_FIXTURES macro, joined to the access subfolder at compile
// time by adjacent string literals.
QString fixtureDir() {
    return QStringLiteral(KX_SHARED_FIXTURES "/access");
}

// Takes the SHA-256 of the whole file, which the tests use to prove a file was not written. A file
// that cannot be opened gives an empty array.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The message of the DataError that f throws; empty when none.
QString errorText(const std::function<void()>& f) {
    // Only DataError is caught. Any other exception escapes to the test framework and fails the
    // test there.
    try {
        f();
    } catch (const DataError& e) {
        return e.message();
    }
    return {};
}

// Builds a connection string with the Jet provider and the given path. Every test opens fixtures,
// damaged files and converted copies through it.
QString jet(const QString& path) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(path);
}

// Each test gets its own temporary folder, which is removed with the fixture. use fills path and
// before, and TearDown checks them.
class AccessFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Path of the copy under test. It stays empty until use copies a fixture, and then TearDown
    // checks nothing.
    QString path;
    // Digest of the fixture itself, which the copy must still match when the test ends.
    QByteArray before;

    // Copies fixture name into the temporary folder; false (and the test
    // skipped) when the fixtures are not beside the project.
    void use(const char* name) {
        const QString from = fixtureDir() + u'/' + QString::fromLatin1(name);
        // When the fixture is absent, path stays empty, so TearDown makes no claim about a file.
        if (!QFile::exists(from))
            GTEST_SKIP() << "fixture missing: " << from.toStdString()
                         << " (the shared fixtures live beside the project)";
        path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(from, path));
        // The digest is taken from the source, not the copy, so TearDown compares against the
        // fixture as shipped.
        before = digest(from);
        // The copy must equal the fixture before the test starts, so any later difference comes
        // from the code under test.
        ASSERT_EQ(digest(path), before);
    }
    // Runs after every test of this fixture and of AccessFiles. It fails when the copy's bytes
    // differ from the fixture, meaning something wrote into the Access file. Other files the test
    // creates are not checked here.
    void TearDown() override {
        if (!path.isEmpty()) {
            EXPECT_EQ(digest(path), before) << "the Access file was written";
        }
    }
};

// One fixture and what it must show: its format label, one table with its column and row counts,
// and one column with the type it reads as.
struct FileCase {
    const char* file;
    const char* format;
    const char* table;
    int columns;
    int rows;
    const char* column; // one column and the type it reads as
    DataType type;
};

// Each row feeds all three TEST_P tests of AccessFiles, so every one of them runs once per file.
const FileCase files[] = {
    {"testV2000.mdb", "Jet 4", "Table1", 9, 2, "G", DataType::DBTimeStamp},
    {"test2V1997.mdb", "Jet 3", "MSP_PROJECTS", 74, 1, "PROJ_ID", DataType::Integer},
    {"fixedNumericTestV2000.mdb", "Jet 4", "test", 7, 1, "col1", DataType::VarChar},
    {"complexDataTestV2007.accdb", "ACE", "Table1", 6, 4, "id", DataType::VarChar},
};

// Adds the parameter to the AccessFile fixture, so use, the temporary folder and the TearDown
// check apply to each case.
class AccessFiles : public AccessFile, public ::testing::WithParamInterface<FileCase> {};

TEST_P(AccessFiles, OpenReadOnlyWithTablesColumnsAndRows) {
    const FileCase& c = GetParam();
    use(c.file);
    // The format label read from the file must be the expected one: Jet 3, Jet 4 or ACE.
    EXPECT_EQ(accessFileFormat(path), QString::fromLatin1(c.format));
    Connection db;
    db.open(jet(path));
    EXPECT_TRUE(db.capabilities().readOnly);
    // Opened with the Jet provider, it keeps Jet's SQL dialect above.
    EXPECT_EQ(db.provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));

    auto tables = db.openSchema(SchemaKind::Tables);
    QStringList names;
    // The usual walk over a record set: moveFirst, then moveNext until eof.
    for (tables->moveFirst(); !tables->eof(); tables->moveNext())
        names << tables->value(QStringLiteral("TABLE_NAME")).toString();
    EXPECT_TRUE(names.contains(QString::fromLatin1(c.table))) << names.join(u',').toStdString();
    for (const QString& n : names)
        EXPECT_FALSE(n.startsWith(QStringLiteral("MSys"))) << "system table listed";

    // The table name goes in the third restriction. The two empty Values before it leave the first
    // two restrictions open.
    auto cols =
        db.openSchema(SchemaKind::Columns, {Value(), Value(), QString::fromLatin1(c.table)});
    // The column schema has one row per column, so its count equals the table's column count.
    EXPECT_EQ(cols->recordCount(), c.columns);

    auto rs = db.openTable(QString::fromLatin1(c.table));
    EXPECT_EQ(rs->columnCount(), c.columns);
    EXPECT_EQ(rs->recordCount(), c.rows);
    const int col = rs->columnIndex(QString::fromLatin1(c.column));
    ASSERT_GE(col, 0);
    EXPECT_EQ(rs->columns()[col].type, c.type);
    // Record numbers start at 1. After moveLast the number equals the row count, for example 2 for
    // testV2000's Table1, and movePrevious then gives 1.
    rs->moveLast();
    EXPECT_EQ(rs->recordNumber(), c.rows);
    rs->movePrevious();
    EXPECT_EQ(rs->recordNumber(), c.rows - 1);
    EXPECT_FALSE(rs->canModify());
}

// Test names may hold only letters, digits and underscores, so the dot becomes an underscore, for
// example testV2000_mdb.
INSTANTIATE_TEST_SUITE_P(Fixtures, AccessFiles, ::testing::ValuesIn(files), [](const auto& info) {
    QString n = QString::fromLatin1(info.param.file);
    return n.replace(u'.', u'_').toStdString();
});

TEST_F(AccessFile, ValuesReadAsTheirFieldKinds) {
    use("testV2000.mdb");
    Connection db;
    db.open(jet(path));
    // The filter must leave exactly one of Table1's two rows, the one whose fields are checked
    // below.
    auto rs = db.openRecordSet(QStringLiteral("SELECT * FROM Table1 WHERE E > 5"));
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("A")), Value(QStringLiteral("abcdefg")));
    // The text column keeps its declared length of 50 from the file.
    EXPECT_EQ(rs->columns()[rs->columnIndex(QStringLiteral("A"))].definedSize, 50);
    EXPECT_EQ(rs->value(QStringLiteral("C")).toInt(), 2);
    EXPECT_EQ(rs->value(QStringLiteral("D")).toInt(), 222);
    EXPECT_EQ(rs->value(QStringLiteral("E")).toInt(), 333333333);
    EXPECT_DOUBLE_EQ(rs->value(QStringLiteral("F")).toDouble(), 444.555);
    EXPECT_EQ(rs->value(QStringLiteral("G")).toDateTime(),
              makeDateTime(QDate(1974, 9, 21), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(rs->value(QStringLiteral("H")).toDouble(), 3.5);
    EXPECT_EQ(rs->value(QStringLiteral("I")), Value(true));
    // Sorting happens here, not in the driver.
    auto all = db.openTable(QStringLiteral("Table1"));
    all->setSort(QStringLiteral("[A] DESC"));
    all->moveFirst();
    EXPECT_EQ(all->value(QStringLiteral("A")), Value(QStringLiteral("abcdefg")));
}

TEST_F(AccessFile, EveryChangeIsRefused) {
    use("testV2000.mdb");
    Connection db;
    db.open(jet(path));
    // Besides the plain writes, the list holds a SELECT INTO that creates a table, a SELECT
    // followed by a second statement, and a DELETE behind a leading comment. Each must be refused,
    // not passed through as a read.
    const char* statements[] = {
        "UPDATE Table1 SET A = 'x'",
        "INSERT INTO Table1 (A) VALUES ('x')",
        "DELETE FROM Table1",
        "CREATE TABLE t (a LONG)",
        "DROP TABLE Table1",
        "ALTER TABLE Table1 ADD COLUMN z LONG",
        "CREATE INDEX i ON Table1 (A)",
        "SELECT * INTO Copy FROM Table1",
        "SELECT * FROM Table1; DELETE FROM Table1",
        "/* SELECT */ DELETE FROM Table1",
    };
    // Each statement's error must mention read-only. A statement that throws nothing gives empty
    // text, which fails the check and prints that statement.
    for (const char* sql : statements)
        EXPECT_TRUE(errorText([&] {
                        db.execute(QString::fromLatin1(sql));
                    }).contains(QStringLiteral("read-only")))
            << sql;
    // Transactions are refused too, even before any write is tried.
    EXPECT_TRUE(errorText([&] { db.beginTransaction(); }).contains(QStringLiteral("read-only")));

    auto rs = db.openTable(QStringLiteral("Table1"));
    EXPECT_FALSE(rs->canModify());
    // Edits on a record set only need to fail in some way; no particular wording is required.
    EXPECT_FALSE(errorText([&] { rs->setValue(0, QStringLiteral("x")); }).isEmpty());
    EXPECT_FALSE(errorText([&] { rs->addNew(); }).isEmpty());
    EXPECT_FALSE(errorText([&] { rs->deleteRecord(); }).isEmpty());
    // After the refused edits, the first field still reads its stored value, and TearDown then
    // checks the file's bytes.
    EXPECT_EQ(rs->value(0), Value(QStringLiteral("abcdefg")));
}

TEST_F(AccessFile, StatementsBeyondTheDriverNameItsLimit) {
    use("testV2000.mdb");
    Connection db;
    db.open(jet(path));
    const QString e =
        errorText([&] { db.openRecordSet(QStringLiteral("SELECT * FROM Table1 ORDER BY A")); });
    // The driver cannot do ORDER BY, so the error names the clause it stopped at. Sorting goes
    // through setSort instead, as in ValuesReadAsTheirFieldKinds.
    EXPECT_TRUE(e.contains(QStringLiteral("does not understand"))) << e.toStdString();
    EXPECT_TRUE(e.contains(QStringLiteral("ORDER BY"))) << e.toStdString();
}

TEST_F(AccessFile, AnUnreadableFileGetsAClearMessage) {
    use("complexDataTestV2007.accdb");
    // The header of an ACE file over pages the driver cannot make sense of,
    // as an encrypted file looks to it.
    QFile src(path);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    // Keeps the first 0x80 bytes as the header and appends 8192 bytes of one repeated value in
    // place of the pages.
    QByteArray bytes = src.read(0x80);
    bytes.append(QByteArray(8192, '\x5a'));
    src.close();
    // The damaged file is written under a new name, so path itself stays as TearDown expects.
    const QString damaged = dir.filePath(QStringLiteral("locked.accdb"));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const QByteArray damagedBefore = digest(damaged);
    Connection db;
    const QString e = errorText([&] { db.open(jet(damaged)); });
    EXPECT_TRUE(e.contains(QStringLiteral("cannot be read"))) << e.toStdString();
    // A failed open leaves the connection closed.
    EXPECT_FALSE(db.isOpen());
    // The failed open must not write to the damaged file either.
    EXPECT_EQ(digest(damaged), damagedBefore);
}

TEST_F(AccessFile, CompactionIsRefusedAndWritesNothing) {
    use("testV2000.mdb");
    const QString copy = dir.filePath(QStringLiteral("compacted.mdb"));
    // compactDatabase takes source and destination connection strings. It must refuse and create
    // no destination file.
    const QString e = errorText([&] { compactDatabase(jet(path), jet(copy)); });
    EXPECT_TRUE(e.contains(QStringLiteral("never written or compacted"))) << e.toStdString();
    EXPECT_FALSE(QFile::exists(copy));
}

TEST(AccessStatements, OnlyPlainSelectsRead) {
    // A statement still reads with leading blanks, a line comment, parentheses, INTO inside quotes
    // or brackets, or one trailing semicolon. It does not read with an INTO clause, a second
    // statement, a write behind a block comment, or empty text.
    const std::pair<const char*, bool> cases[] = {
        {"SELECT * FROM t", true},
        {"  select a FROM t WHERE b = 'into'", true},
        {"-- note\n(SELECT [into] FROM t)", true},
        {"SELECT * FROM t;", true},
        {"SELECT * INTO u FROM t", false},
        {"SELECT 1; DROP TABLE t", false},
        {"UPDATE t SET a = 1", false},
        {"/* SELECT */ DELETE FROM t", false},
        {"", false},
    };
    for (const auto& [sql, reads] : cases)
        EXPECT_EQ(isReadingStatement(QString::fromLatin1(sql)), reads) << sql;
}

TEST_P(AccessFiles, ConvertsToAnEmbeddedFileThatOpensReadWrite) {
    const FileCase& c = GetParam();
    use(c.file);
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    // The destination is given as a connection string with only a Data Source. The copy then opens
    // through the same Jet string, but read-write.
    convertAccessFile(path, QStringLiteral("Data Source=%1").arg(copy));

    Connection from, to;
    from.open(jet(path));
    to.open(jet(copy));
    EXPECT_FALSE(to.capabilities().readOnly);
    auto tables = from.openSchema(SchemaKind::Tables);
    // Walks every table of the source, not just the case's table, comparing column counts, row
    // counts and each value as text, in stored order.
    for (tables->moveFirst(); !tables->eof(); tables->moveNext()) {
        const QString t = tables->value(QStringLiteral("TABLE_NAME")).toString();
        auto a = from.openTable(t);
        auto b = to.openTable(t);
        ASSERT_EQ(a->columnCount(), b->columnCount()) << t.toStdString();
        ASSERT_EQ(a->recordCount(), b->recordCount()) << t.toStdString();
        for (a->moveFirst(), b->moveFirst(); !a->eof(); a->moveNext(), b->moveNext())
            for (int i = 0; i < a->columnCount(); ++i) {
                EXPECT_EQ(a->columns()[i].name, b->columns()[i].name);
                // Currency shows no text of its own; compare such values as numbers.
                const Value copied = b->columns()[i].type == DataType::Currency
                                         ? coerceValue(b->value(i), DataType::Double)
                                         : b->value(i);
                // Values are compared as text, so types that differ between the two files still
                // match when they print alike.
                EXPECT_EQ(a->value(i).toString(), copied.toString())
                    << t.toStdString() << "." << a->columns()[i].name.toStdString();
            }
    }
    auto rs = to.openTable(QString::fromLatin1(c.table));
    EXPECT_TRUE(rs->canModify());
    // DELETE returns the number of rows it removed, which must be the case's row count. This is
    // the very write the source file refuses.
    EXPECT_EQ(to.execute(QStringLiteral("DELETE FROM [%1]").arg(QString::fromLatin1(c.table))),
              c.rows);
}

// "TABLE.INDEX:P|U|-:COLUMNS" for every index the connection reports on
// table, sorted; P a primary key, U unique.
QStringList indexList(Connection& db, const QString& table) {
    // Schema rows come one per index column. The map gathers them under the index name, so each
    // index ends up as one entry.
    QMap<QString, QString> byName;
    // The fifth restriction holds the table name; the four before it stay open.
    auto ix = db.openSchema(SchemaKind::Indexes, {Value(), Value(), Value(), Value(), table});
    for (ix->moveFirst(); !ix->eof(); ix->moveNext()) {
        const QString name = ix->value(QStringLiteral("INDEX_NAME")).toString();
        QString& entry = byName[name];
        // The first row of an index writes its name and kind, and later rows only add a comma
        // before their column. For example, PrimaryKey over id then n becomes "PrimaryKey:P:id,n".
        if (entry.isEmpty())
            entry = QStringLiteral("%1:%2:").arg(
                name, ix->value(QStringLiteral("PRIMARY_KEY")).toBool() ? u"P"
                      : ix->value(QStringLiteral("UNIQUE")).toBool()    ? u"U"
                                                                        : u"-");
        else
            entry += u',';
        entry += ix->value(QStringLiteral("COLUMN_NAME")).toString();
    }
    // Only the entries are kept, not the map's keys. Sorting them orders by their text, which
    // starts with the index name.
    QStringList out = byName.values();
    out.sort();
    return out;
}

// The keys the driver does not report come from the file's table
// definitions: primary keys, unique and plain indexes, AutoNumber columns
// (and not the complex columns that carry the same flag).
TEST_P(AccessFiles, ConversionKeepsKeysIndexesAndAutoNumbers) {
    const FileCase& c = GetParam();
    use(c.file);
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    convertAccessFile(path, QStringLiteral("Data Source=%1").arg(copy));
    Connection to;
    to.open(jet(copy));
    struct Expected {
        const char* file;
        const char* table;
        QStringList indexes;
    };
    // Only the files listed here get their index lists compared. An empty list means the converted
    // table must have no index at all. The ACE file is checked separately below.
    const Expected expected[] = {
        {"testV2000.mdb", "Table1", {"PrimaryKey:P:A", "Table1_B:-:B"}},
        {"testV2000.mdb", "Table3", {"PrimaryKey:P:a", "Table3_id:-:a"}},
        {"testV2000.mdb", "Table4", {"PrimaryKey:P:data"}},
        {"test2V1997.mdb",
         "MSP_PROJECTS",
         {"MSP_PROJECTS_I_MSP_PROJECTS:U:PROJ_ID", "MSP_PROJECTS_I_PROJ_NAME:U:PROJ_NAME"}},
        {"fixedNumericTestV2000.mdb", "test", {}},
    };
    for (const Expected& e : expected) {
        if (QString::fromLatin1(e.file) != QString::fromLatin1(c.file))
            continue;
        EXPECT_EQ(indexList(to, QString::fromLatin1(e.table)), e.indexes) << e.table;
    }
    if (QString::fromLatin1(c.file) == u"testV2000.mdb") {
        // The primary key refuses a second row with the same key...
        EXPECT_FALSE(errorText([&] {
                         // Table1 already holds a row with A = abcdefg, so this insert breaks the
                         // primary key on A and must fail.
                         to.execute(QStringLiteral("INSERT INTO Table1 (A) VALUES ('abcdefg')"));
                     }).isEmpty());
        // ...and the AutoNumber column numbers new rows by itself.
        to.execute(QStringLiteral("INSERT INTO Table3 (b) VALUES ('one')"));
        to.execute(QStringLiteral("INSERT INTO Table3 (b) VALUES ('two')"));
        auto rs = to.openTable(QStringLiteral("Table3"));
        // A count of 2 after two inserts means Table3 starts empty in the copy, and the numbering
        // begins at 1.
        ASSERT_EQ(rs->recordCount(), 2);
        EXPECT_EQ(rs->value(QStringLiteral("a")).toInt(), 1);
        rs->moveNext();
        EXPECT_EQ(rs->value(QStringLiteral("a")).toInt(), 2);
    }
    if (QString::fromLatin1(c.file) == u"complexDataTestV2007.accdb") {
        // The ACE file's complex columns carry the AutoNumber flag too. After conversion, no
        // column of Table1 may be auto-increment, while the primary key on id must survive.
        auto cols = to.openTable(QStringLiteral("Table1"))->columns();
        for (const Column& col : cols)
            EXPECT_FALSE(col.autoIncrement) << col.name.toStdString();
        EXPECT_TRUE(
            indexList(to, QStringLiteral("Table1")).contains(QStringLiteral("PrimaryKey:P:id")))
            << indexList(to, QStringLiteral("Table1")).join(u' ').toStdString();
    }
}

// The table definitions are read in a child process: a damaged or hostile
// file gives no keys (or fewer), never a crash of the caller.
TEST_F(AccessFile, KeysOfADamagedFileAreNothingOrLess) {
    use("testV2000.mdb");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // The result is optional: empty when nothing could be read. The full file must give one, with
    // Table3's AutoNumber column a.
    const auto keys = readAccessKeys(whole, 10000);
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(keys->value(QStringLiteral("Table3")).autoIncrement,
              QStringList{QStringLiteral("a")});
    // Cuts the file at 0, 100, 4096 and 9000 bytes. Each cut must give either nothing or fewer
    // tables than the whole file.
    for (const qsizetype cut : {qsizetype(0), qsizetype(100), qsizetype(4096), qsizetype(9000)}) {
        const auto less = readAccessKeys(whole.left(cut), 10000);
        if (less) {
            EXPECT_LT(less->size(), keys->size()) << cut;
        }
    }
    QByteArray scrambled = whole;
    // From byte 4096 on, every seventh byte is XORed with a fixed mask; the first 4096 bytes stay
    // intact.
    for (qsizetype i = 4096; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    readAccessKeys(scrambled, 10000); // anything but a crash or a hang
}

TEST(AccessKeysMessage, OnlyWellFormedMessagesDecode) {
    AccessKeys keys;
    // A table name with non-ASCII letters, which the encode and decode round trip must keep.
    keys.insert(QStringLiteral("Ördër"),
                AccessTableKeys{{QStringLiteral("id")},
                                {AccessIndex{QStringLiteral("PrimaryKey"),
                                             true,
                                             true,
                                             {QStringLiteral("id"), QStringLiteral("n")}}}});
    const auto back = decodeAccessKeys(encodeAccessKeys(keys));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->value(QStringLiteral("Ördër")).indexes.value(0).columns,
              (QStringList{QStringLiteral("id"), QStringLiteral("n")}));
    EXPECT_TRUE(back->value(QStringLiteral("Ördër")).indexes.value(0).primary);
    // Each text breaks one rule: empty text, an array, a table that is not an object, a non-string
    // auto entry, an index missing fields, an index with no columns, and cut-off text. None may
    // decode.
    for (const char* bad : {"", "[]", "{\"t\":1}", "{\"t\":{\"auto\":[1],\"indexes\":[]}}",
                            "{\"t\":{\"auto\":[],\"indexes\":[{\"name\":\"i\"}]}}",
                            "{\"t\":{\"auto\":[],\"indexes\":[{\"name\":\"i\",\"primary\":true,"
                            "\"unique\":true,\"columns\":[]}]}}",
                            "{\"t\":{\"auto\":[]"})
        EXPECT_FALSE(decodeAccessKeys(QByteArray(bad)).has_value()) << bad;
}

TEST_F(AccessFile, ConversionKeepsTextInAnyLanguageAndNeverOverwrites) {
    use("test2V1997.mdb");
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    convertAccessFile(path, QStringLiteral("Data Source=%1").arg(copy));
    {
        // A record set holds the database (and its lock file) while it lives.
        Connection to;
        to.open(jet(copy));
        auto rs = to.openTable(QStringLiteral("MSP_PROJECTS"));
        EXPECT_EQ(rs->value(QStringLiteral("PROJ_OPT_CURRENCY_SYMBOL")),
                  Value(QStringLiteral("£")));
    }

    // The block above has ended, so the copy is closed when its digest is taken to check that the
    // refused conversion leaves it unchanged.
    const QByteArray copyBefore = digest(copy);
    EXPECT_EQ(
        errorText([&] { convertAccessFile(path, QStringLiteral("Data Source=%1").arg(copy)); }),
        QStringLiteral("Database already exists."));
    EXPECT_EQ(digest(copy), copyBefore);
    // Converting onto the source path itself is refused the same way, which leaves the fixture
    // copy as TearDown expects.
    EXPECT_EQ(
        errorText([&] { convertAccessFile(path, QStringLiteral("Data Source=%1").arg(path)); }),
        QStringLiteral("Database already exists."));
    // Only the fixture copy and copy.mdb may remain in the folder, with no lock file or partial
    // output left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2)
        << QDir(dir.path()).entryList(QDir::Files).join(u' ').toStdString();
}

} // namespace
