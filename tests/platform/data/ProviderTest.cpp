// One body per behaviour, run against every provider: the embedded engine
// (plain and with a password), PostgreSQL, MariaDB and SQLite through ODBC.
// What a provider cannot do it says through its capability flags.
#include "platform/data/Command.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Services.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx::data;

namespace {

// One data source under test; the Provider fixture reads it through GetParam, and every TEST_P
// below runs once per entry of providers.
struct ProviderCase {
    const char* name;
    // The variable of the server's connection text (scripts/services/);
    // nullptr for a data source made in a folder of the test's own.
    const char* service;
    // Makes a fresh data source in dir.
    std::function<QString(const QString& dir)> connect;
    // Name that Connection::provider() must report once the connection is open.
    const char* provider;
    // Procedure with an input, an input-output and an output parameter that
    // also returns rows; empty where the provider has none.
    const char* createProcedure;
    // Column types, in the provider's own SQL and separated by ";", for an
    // exact number, a double, a date-time, a long binary, a boolean and a
    // long text.
    const char* typedColumns;
    // A whole-number primary key column whose values the data store gives;
    // nullptr where a new row does not learn its key yet.
    const char* autoKey;
};

// Creates an empty Jet file p.mdb in dir and returns a connection text for it. The file is made
// with the New Database Password property and opened with the Database Password property, both set
// from password, so a passworded file is made and opened with the same password. With an empty
// password neither part is added.
QString freshJet(const QString& dir, const QString& password) {
    QString path = dir + QStringLiteral("/p.mdb");
    createDatabase(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;%2")
            .arg(path, password.isEmpty()
                           ? QString()
                           : QStringLiteral("Jet OLEDB:New Database Password=%1;").arg(password)));
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;%2")
        .arg(path, password.isEmpty()
                       ? QString()
                       : QStringLiteral("Jet OLEDB:Database Password=%1;").arg(password));
}

// Five cases: two embedded ones that differ only by the password, two server ones whose connection
// text comes from the environment variable they also name as service, and SQLite through ODBC with
// a file o.db in the test's folder. The SQLite case has no autoKey, so
// NewRowsShowTheKeyTheDataStoreGave skips it.
const ProviderCase providers[] = {
    {"EmbeddedPlain", nullptr, [](const QString& d) { return freshJet(d, {}); },
     "Microsoft.Jet.OLEDB.4.0", "", "CURRENCY; DOUBLE; DATETIME; LONGBINARY; BIT; MEMO",
     "id COUNTER PRIMARY KEY"},
    {"EmbeddedPassword", nullptr,
     [](const QString& d) { return freshJet(d, QStringLiteral("pw")); }, "Microsoft.Jet.OLEDB.4.0",
     "", "CURRENCY; DOUBLE; DATETIME; LONGBINARY; BIT; MEMO", "id COUNTER PRIMARY KEY"},
    {"PostgresOdbc", "KX_TEST_PG_ODBC",
     [](const QString&) { return qEnvironmentVariable("KX_TEST_PG_ODBC"); }, "MSDASQL.1",
     "CREATE PROCEDURE %1(a integer, INOUT b integer, OUT c varchar) LANGUAGE plpgsql AS $$ "
     "BEGIN b := b + a; c := 'done ' || a; END $$",
     "NUMERIC(19,4); DOUBLE PRECISION; TIMESTAMP; BYTEA; BOOLEAN; TEXT", "id SERIAL PRIMARY KEY"},
    {"MariaDbOdbc", "KX_TEST_MARIADB_ODBC",
     [](const QString&) { return qEnvironmentVariable("KX_TEST_MARIADB_ODBC"); }, "MSDASQL.1",
     "CREATE PROCEDURE %1(IN a INT, INOUT b INT, OUT c VARCHAR(20)) BEGIN SET b = b + a; "
     "SET c = CONCAT('done ', a); SELECT a AS x; END",
     "DECIMAL(19,4); DOUBLE; DATETIME; LONGBLOB; BIT; LONGTEXT",
     "id INT AUTO_INCREMENT PRIMARY KEY"},
    {"SqliteOdbc", nullptr,
     [](const QString& d) { return QStringLiteral("Driver=SQLite3;Database=%1/o.db;").arg(d); },
     "MSDASQL.1", "", "NUMERIC; DOUBLE; TIMESTAMP; BLOB; BOOLEAN; TEXT", nullptr},
};

// Each test opens a fresh data source and a randomly named people table holding ids 1 to 4. Id 2
// has a NULL city and id 3 a NULL name, while ids 2 and 4 hold 'Anna' and 'anna', which differ
// only by case. Later tests count on these exact rows.
class Provider : public ::testing::TestWithParam<ProviderCase> {
protected:
    // Folder for file-based sources; QTemporaryDir removes it with the fixture, and the server
    // cases ignore it.
    QTemporaryDir dir;
    Connection c;
    // Tests add suffixes to it (_k, _v, _l, _d, _p) for extra tables and a procedure, so these
    // stay apart across runs too.
    QString people; // a table name of this test's own

    void SetUp() override {
        // Only server cases name a service. The macro is given that variable, and the text it
        // hands back is not needed because connect reads the variable itself.
        if (GetParam().service) {
            QString ignored;
            KX_REQUIRE_SERVICE(ignored, GetParam().service);
        }
        c.open(GetParam().connect(dir.path()));
        // generate() gives 32 bits written as 8 hex digits padded with '0', e.g. people_0000002a;
        // the random part keeps runs that share a server apart.
        people = QStringLiteral("people_%1")
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        // city has a default so tests can see it arrive on rows added without a city.
        c.execute(
            QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(50), "
                           "city VARCHAR(30) DEFAULT 'Oslo')")
                .arg(people));
        Command insert(c);
        insert.setText(
            QStringLiteral("INSERT INTO %1 (id, name, city) VALUES (?, ?, ?)").arg(people));
        // Value() is NULL; it is bound, not left out, so id 2 stores NULL in city rather than the
        // default.
        const QVector<QVector<Value>> rows = {{1, QStringLiteral("bob"), QStringLiteral("Bergen")},
                                              {2, QStringLiteral("Anna"), Value()},
                                              {3, Value(), QStringLiteral("Aal")},
                                              {4, QStringLiteral("anna"), QStringLiteral("Oslo")}};
        for (const auto& r : rows) {
            // The whole parameter list is replaced for each row; the sizes 50 and 30 match the
            // column widths.
            insert.parameters() = {Parameter{QStringLiteral("id"), DataType::Integer,
                                             ParameterDirection::Input, 0, r[0]},
                                   Parameter{QStringLiteral("name"), DataType::VarWChar,
                                             ParameterDirection::Input, 50, r[1]},
                                   Parameter{QStringLiteral("city"), DataType::VarWChar,
                                             ParameterDirection::Input, 30, r[2]}};
            EXPECT_EQ(insert.execute(), 1);
        }
    }
    void TearDown() override {
        // A failed open in SetUp leaves the connection closed and no table to drop.
        if (c.isOpen())
            c.execute(QStringLiteral("DROP TABLE %1").arg(people));
    }

    // The message of the DataError that f throws; empty when none.
    static QString errorText(const std::function<void()>& f) {
        // Any other exception passes through to the test; a DataError with an empty message looks
        // the same as no error.
        try {
            f();
        } catch (const DataError& e) {
            return e.message();
        }
        return {};
    }

    // Starts from the first row wherever rs stands and leaves it at eof, so a caller must move
    // before reading a value again.
    QList<int> ids(RecordSet& rs) {
        QList<int> out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.value(QStringLiteral("id")).toInt();
        return out;
    }
};

} // namespace

TEST_P(Provider, ReportsItsProviderName) {
    EXPECT_EQ(c.provider(), QString::fromLatin1(GetParam().provider));
}

TEST_P(Provider, ReadsTypedRowsAndSortsThem) {
    auto rs =
        c.openRecordSet(QStringLiteral("SELECT id, name, city FROM %1 ORDER BY id").arg(people));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->recordCount(), 4);
    EXPECT_EQ(rs->value(0), Value(1));
    EXPECT_TRUE(isTextType(rs->columns()[1].type));
    EXPECT_EQ(rs->columns()[1].definedSize, 50);
    // Sort text uses Jet-style brackets. Names compare without regard to case, so 'Anna' and
    // 'anna' tie and city DESC breaks the tie: id 4 (Oslo) comes before id 2, whose NULL city
    // sorts below it. The NULL name (id 3) comes first and 'bob' (id 1) last, giving 3, 4, 2, 1.
    rs->setSort(QStringLiteral("[name] ASC, city DESC"));
    EXPECT_EQ(ids(*rs), (QList<int>{3, 4, 2, 1}));
    // After ids() walked to eof there is no current record, and recordNumber reports 0.
    EXPECT_EQ(rs->recordNumber(), 0);
    // Position 2 of the sorted set is id 4. The bookmark taken there must find id 4 again after
    // requery, which also keeps the sort text.
    rs->moveTo(2);
    Bookmark b = rs->bookmark();
    rs->requery();
    EXPECT_EQ(rs->sort(), QStringLiteral("[name] ASC, city DESC"));
    ASSERT_TRUE(rs->moveToBookmark(b));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 4);
}

TEST_P(Provider, WritesRowsBackByKey) {
    auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(people));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->canModify());
    // moveTo counts from 1 over the id order 1 to 4, so the update goes to id 2 and the delete to
    // id 1.
    rs->moveTo(2);
    rs->setValue(QStringLiteral("city"), QStringLiteral("Molde"));
    rs->update();
    rs->moveTo(1);
    rs->deleteRecord();
    rs->addNew();
    rs->setValue(QStringLiteral("id"), 9);
    rs->setValue(QStringLiteral("name"), QStringLiteral("new"));
    rs->update();
    // city was never set on the new row, yet after update the set shows the store's default.
    EXPECT_EQ(rs->value(QStringLiteral("city")).toString(),
              QStringLiteral("Oslo")); // the default shows
    auto check = c.openRecordSet(QStringLiteral("SELECT id, city FROM %1 ORDER BY id").arg(people));
    EXPECT_EQ(ids(*check), (QList<int>{2, 3, 4, 9}));
    check->moveFirst();
    EXPECT_EQ(check->value(1).toString(), QStringLiteral("Molde"));
    // A row deleted by someone else cannot be updated.
    c.execute(QStringLiteral("DELETE FROM %1 WHERE id = 3").arg(people));
    // The set still holds 2, 3, 4, 9, so position 2 is id 3, now gone from the store; its update
    // must fail with exactly the rowNotLocated message.
    rs->moveTo(2);
    ASSERT_EQ(rs->value(QStringLiteral("id")).toInt(), 3);
    rs->setValue(QStringLiteral("name"), QStringLiteral("gone"));
    try {
        rs->update();
        ADD_FAILURE() << "update of a deleted row succeeded";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(messages::rowNotLocated));
    }
}

// A row added without its key shows the key the data store gave it, and can
// be changed and deleted by it at once.
TEST_P(Provider, NewRowsShowTheKeyTheDataStoreGave) {
    if (!GetParam().autoKey)
        GTEST_SKIP() << "through SQLite's ODBC driver a new row does not read its key back yet";
    const QString table = people + QStringLiteral("_k");
    // The provider's autoKey text defines a whole-number key column named id.
    c.execute(QStringLiteral("CREATE TABLE %1 (%2, name VARCHAR(20))")
                  .arg(table, QString::fromLatin1(GetParam().autoKey)));
    auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM %1").arg(table));
    ASSERT_TRUE(rs);
    // Both rows are added with only a name. After the second update that row is current and must
    // show id 2, so the store's numbering is expected to start at 1.
    for (const char* name : {"one", "two"}) {
        rs->addNew();
        rs->setValue(QStringLiteral("name"), QString::fromLatin1(name));
        rs->update();
    }
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 2);
    // Updating and then deleting rows added in this set needs the keys they were given; the stored
    // result must be only id 2, renamed 'second'.
    rs->setValue(QStringLiteral("name"), QStringLiteral("second"));
    rs->update();
    rs->moveFirst();
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 1);
    rs->deleteRecord();
    rs.reset();
    auto stored = c.openRecordSet(QStringLiteral("SELECT id, name FROM %1").arg(table));
    ASSERT_EQ(stored->recordCount(), 1);
    EXPECT_EQ(stored->value(0).toInt(), 2);
    EXPECT_EQ(stored->value(1).toString(), QStringLiteral("second"));
    // Sets are released before DROP TABLE here and in the tests below;
    // DropUnderAServerCursorFailsInsteadOfWaiting shows that a server cursor reading a table can
    // stop its drop.
    stored.reset();
    c.execute(QStringLiteral("DROP TABLE %1").arg(table));
}

// A server cursor reads a page at a time: moving, counting and bookmarks must
// work across page ends, with bound parameters. A provider without server
// cursors gives a client cursor, which must behave the same.
TEST_P(Provider, ServerCursorMovesAcrossPages) {
    // Decides only which location the set must report; every other expectation is the same for
    // both.
    const bool server = c.capabilities().serverCursors;
    // Rows 5 to 450 join ids 1 to 4, so the table has 450 rows and the filter id > 1 leaves 449.
    const int last = 450; // more than two pages
    // The inserts are committed before the select opens, so the cursor sees all of them.
    c.beginTransaction();
    Command insert(c);
    insert.setText(QStringLiteral("INSERT INTO %1 (id, name) VALUES (?, ?)").arg(people));
    for (int id = 5; id <= last; ++id) {
        insert.parameters() = {
            Parameter{QStringLiteral("id"), DataType::Integer, ParameterDirection::Input, 0, id},
            Parameter{QStringLiteral("name"), DataType::VarWChar, ParameterDirection::Input, 50,
                      QStringLiteral("n%1").arg(id)}};
        insert.execute();
    }
    c.commit();
    Command select(c);
    select.setText(QStringLiteral("SELECT * FROM %1 WHERE id > ? ORDER BY id").arg(people));
    // low = 1 binds the ?, so the set starts at id 2 and record n holds id n + 1: record 300 is id
    // 301 and name n301.
    select.parameters() = {
        Parameter{QStringLiteral("low"), DataType::Integer, ParameterDirection::Input, 0, 1}};
    auto rs = select.open(CursorLocation::Server);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->cursorLocation(), server ? CursorLocation::Server : CursorLocation::Client);
    EXPECT_FALSE(rs->bof());
    EXPECT_EQ(rs->recordNumber(), 1);
    EXPECT_EQ(rs->value(0).toInt(), 2);
    ASSERT_TRUE(rs->moveTo(300));
    EXPECT_EQ(rs->value(QStringLiteral("name")).toString(), QStringLiteral("n301"));
    const Bookmark b = rs->bookmark();
    // Record 201 is id 202; one step back crosses to record 200, id 201.
    ASSERT_TRUE(rs->moveTo(201));
    rs->movePrevious(); // back over a page end
    EXPECT_EQ(rs->value(0).toInt(), 201);
    EXPECT_EQ(rs->recordNumber(), 200);
    EXPECT_EQ(rs->recordCount(), last - 1);
    rs->moveLast();
    EXPECT_EQ(rs->value(0).toInt(), last);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->recordNumber(), 0);
    EXPECT_THROW(rs->value(0), DataError);
    rs->movePrevious();
    EXPECT_EQ(rs->value(0).toInt(), last);
    // moveTo beyond the 449 records returns false and leaves the set at eof, from where the
    // bookmark still works.
    EXPECT_FALSE(rs->moveTo(last + 5));
    EXPECT_TRUE(rs->eof());
    ASSERT_TRUE(rs->moveToBookmark(b));
    EXPECT_EQ(rs->value(0).toInt(), 301);
    EXPECT_EQ(rs->recordNumber(), 300);
    // Walking the whole set sees every row once.
    QList<int> seen = ids(*rs);
    ASSERT_EQ(seen.size(), last - 1);
    EXPECT_EQ(seen.front(), 2);
    EXPECT_EQ(seen.back(), last);
    // openTable has no filter, so it counts 450 rows, one more than the set; it is released before
    // the deletes below.
    auto table = c.openTable(people, CursorLocation::Server);
    EXPECT_EQ(table->cursorLocation(), rs->cursorLocation());
    EXPECT_EQ(table->recordCount(), last);
    table.reset();

    // Deletes on both sides of a page end renumber the records after them.
    ASSERT_TRUE(rs->moveTo(200));
    ASSERT_EQ(rs->value(0).toInt(), 201);
    rs->deleteRecord();
    EXPECT_EQ(rs->value(0).toInt(), 202);
    rs->movePrevious();
    EXPECT_EQ(rs->value(0).toInt(), 200);
    rs->deleteRecord();
    EXPECT_EQ(rs->value(0).toInt(), 202);
    EXPECT_EQ(rs->recordNumber(), 199);
    EXPECT_EQ(rs->recordCount(), last - 3);
    ASSERT_TRUE(rs->moveToBookmark(b));
    EXPECT_EQ(rs->value(0).toInt(), 301);
    EXPECT_EQ(rs->recordNumber(), 298);
    rs->moveLast();
    EXPECT_EQ(rs->value(0).toInt(), last);
    EXPECT_EQ(rs->recordNumber(), last - 3);
    // Column 0 is id. The added row 451 becomes record 448, last in the set, as moveFirst followed
    // by moveLast confirms.
    rs->addNew();
    rs->setValue(0, last + 1);
    rs->update();
    EXPECT_EQ(rs->recordNumber(), last - 2);
    rs->moveFirst();
    rs->moveLast();
    EXPECT_EQ(rs->value(0).toInt(), last + 1);
    QList<int> after = ids(*rs);
    EXPECT_EQ(after.size(), last - 2);
    EXPECT_FALSE(after.contains(200) || after.contains(201));

    // Rebinding to 1000, above every id, and opening again must give an empty set: bof and eof
    // together, count 0 and an invalid bookmark.
    select.parameters()[0].value = 1000;
    auto empty = select.open(CursorLocation::Server);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->recordCount(), 0);
    EXPECT_FALSE(empty->bookmark().isValid());
}

// Both cursors read every type alike, nulls included.
TEST_P(Provider, ServerAndClientCursorsReadTheSameValues) {
    const QString table = people + QStringLiteral("_v");
    // Split on ';' and trimmed, typedColumns gives columns c0 to c5 in its order: exact number,
    // double, date-time, long binary, boolean, long text.
    const QStringList types = QString::fromLatin1(GetParam().typedColumns).split(u';');
    ASSERT_EQ(types.size(), 6);
    QStringList columns{QStringLiteral("id INTEGER NOT NULL PRIMARY KEY")};
    for (int i = 0; i < types.size(); ++i)
        columns << QStringLiteral("c%1 %2").arg(i).arg(types[i].trimmed());
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(u',')));
    Command insert(c);
    insert.setText(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?)").arg(table));
    auto in = [](DataType t, const Value& v) {
        return Parameter{QString(), t, ParameterDirection::Input, 0, v};
    };
    const int rows = 3;
    // Row 2 binds NULL to every typed column. Row 3, for instance, binds the text 3.2500, 1.5,
    // 2024-03-03 12:30:03, the two bytes, false and 300 copies of u'a' + 3, which is 'd'.
    for (int id = 1; id <= rows; ++id) {
        const bool null = id == 2;
        // The explicit length 2 keeps the leading zero byte, where QByteArray built from a plain C
        // string would stop at it.
        insert.parameters() = {
            in(DataType::Integer, id),
            in(DataType::Currency, null ? Value() : Value(QStringLiteral("%1.2500").arg(id))),
            in(DataType::Double, null ? Value() : Value(id * 0.5)),
            in(DataType::DBTimeStamp,
               null ? Value() : Value(makeDateTime(QDate(2024, 3, id), QTime(12, 30, id)))),
            in(DataType::LongVarBinary, null ? Value() : Value(QByteArray("\x00\xff", 2))),
            in(DataType::Boolean, null ? Value() : Value(id == 1)),
            in(DataType::LongVarWChar, null ? Value() : Value(QString(300, QChar(u'a' + id))))};
        insert.execute();
    }
    const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table);
    // Client and server sets of the same query must agree first on column types, then on every
    // value, row by row.
    auto client = c.openRecordSet(sql);
    auto server = c.openRecordSet(sql, CursorLocation::Server);
    ASSERT_EQ(server->columnCount(), client->columnCount());
    for (int col = 0; col < client->columnCount(); ++col)
        EXPECT_EQ(server->columns()[col].type, client->columns()[col].type) << col;
    ASSERT_EQ(client->recordCount(), rows);
    for (int r = 1; r <= rows; ++r) {
        client->moveTo(r);
        // The server move is asserted because a failed move would make every value of that row
        // compare wrong.
        ASSERT_TRUE(server->moveTo(r));
        for (int col = 0; col < client->columnCount(); ++col)
            EXPECT_EQ(server->value(col), client->value(col)) << "row " << r << " column " << col;
    }
    client.reset();
    server.reset();
    c.execute(QStringLiteral("DROP TABLE %1").arg(table));
}

// Rows come in blocks: values longer than what a block holds for their column
// (long texts and binaries, texts with characters outside the BMP), NULLs
// between them and a result of several blocks come out whole and in order,
// through both cursors and after a requery.
TEST_P(Provider, ReadsLongAndWideValuesWholeAcrossBlocks) {
    const QString table = people + QStringLiteral("_l");
    const QStringList types = QString::fromLatin1(GetParam().typedColumns).split(u';');
    // types[5] is the long text type and types[3] the long binary one; s holds at most 5
    // characters as declared.
    c.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, t %2, b %3, "
                             "s VARCHAR(5))")
                  .arg(table, types[5].trimmed(), types[3].trimmed()));
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e"); // two UTF-16 units
    QByteArray everyByte;
    // Each byte is i * 7 cut to a char; since 7 and 256 share no factor, every run of 256 bytes
    // holds each byte value once.
    for (int i = 0; i < 5000; ++i)
        everyByte.append(char(i * 7));
    const int rows = 2600;
    // Rows by id: multiples of 5 are NULL after the id, other multiples of 7 hold the long values,
    // and the rest hold short ones. The long values are 3000 repeats of a short UTF-8 text plus
    // clef and the id, everyByte plus the id's digits, and five clefs, ten UTF-16 units in a
    // VARCHAR(5). So id 35 is NULL, since the test for 5 comes first, id 14 is long and id 1
    // short.
    auto expected = [&](int id) -> QVector<Value> {
        if (id % 5 == 0)
            return {id, Value(), Value(), Value()};
        if (id % 7 == 0)
            return {id,
                    QString::fromUtf8("\xc3\xa4\xe2\x82\xac").repeated(3000) + clef +
                        QString::number(id),
                    everyByte + QByteArray::number(id), clef.repeated(5)};
        return {id, QStringLiteral("row %1").arg(id), QByteArray::number(id), clef};
    };
    c.beginTransaction();
    Command insert(c);
    insert.setText(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(table));
    auto in = [](DataType t, const Value& v) {
        return Parameter{QString(), t, ParameterDirection::Input, 0, v};
    };
    for (int id = 1; id <= rows; ++id) {
        const QVector<Value> r = expected(id);
        insert.parameters() = {in(DataType::Integer, r[0]), in(DataType::LongVarWChar, r[1]),
                               in(DataType::LongVarBinary, r[2]), in(DataType::VarWChar, r[3])};
        insert.execute();
    }
    c.commit();
    const QString sql = QStringLiteral("SELECT id, t, b, s FROM %1 ORDER BY id").arg(table);
    // Walks from the first row and compares each column with expected(id): nullness for all, bytes
    // for b, text for t and s, the number for id. At the end it must have seen 2600 rows.
    auto check = [&](RecordSet& rs, const char* which) {
        int id = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QVector<Value> want = expected(++id);
            for (int col = 0; col < 4; ++col) {
                const Value got = rs.value(col);
                EXPECT_EQ(got.isNull(), want[col].isNull()) << which << id << " " << col;
                if (col == 2)
                    EXPECT_EQ(got.toByteArray(), want[col].toByteArray()) << which << id;
                else if (col != 0)
                    EXPECT_EQ(got.toString(), want[col].toString()) << which << id << " " << col;
                else
                    EXPECT_EQ(got.toInt(), id) << which;
            }
            // HasFailure counts every failure of the test so far, so after one failing walk each
            // later walk returns at its first row, keeping the log short.
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_EQ(id, rows) << which;
    };
    auto client = c.openRecordSet(sql);
    check(*client, "client row ");
    client->requery();
    check(*client, "requeried row ");
    client.reset();
    auto server = c.openRecordSet(sql, CursorLocation::Server);
    check(*server, "server row ");
    // Back into the middle of a walk that read ahead, then a walk again.
    ASSERT_TRUE(server->moveTo(1500));
    EXPECT_EQ(server->value(0).toInt(), 1500);
    // Row 150 is a multiple of 5, so t is expected NULL there.
    ASSERT_TRUE(server->moveTo(150));
    EXPECT_EQ(server->value(1).toString(), expected(150)[1].toString());
    check(*server, "second walk, row ");
    server.reset();
    c.execute(QStringLiteral("DROP TABLE %1").arg(table));
}

// Changes through a server cursor reach the data store and show in the set
// at once; bookmarks survive them; rows gone elsewhere are reported.
TEST_P(Provider, ServerCursorWritesBackAndShowsItsEdits) {
    const bool server = c.capabilities().serverCursors;
    auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(people),
                              CursorLocation::Server);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->cursorLocation(), server ? CursorLocation::Server : CursorLocation::Client);
    ASSERT_TRUE(rs->canModify());
    ASSERT_TRUE(rs->moveTo(2));
    const Bookmark two = rs->bookmark();
    rs->setValue(QStringLiteral("city"), QStringLiteral("Molde"));
    // originalValue reads column 2, city, as stored before this edit; id 2 was inserted with a
    // NULL city.
    EXPECT_EQ(rs->originalValue(2), Value());
    rs->update();
    EXPECT_EQ(rs->value(QStringLiteral("city")).toString(), QStringLiteral("Molde"));
    rs->moveTo(1);
    // Position 1 is id 1; after its deletion id 2 is current and three rows remain.
    rs->deleteRecord();
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 2); // the next row is current
    EXPECT_EQ(rs->recordCount(), 3);
    rs->addNew();
    rs->setValue(QStringLiteral("id"), 9);
    rs->setValue(QStringLiteral("name"), QStringLiteral("new"));
    rs->update();
    EXPECT_EQ(rs->value(QStringLiteral("city")).toString(), QStringLiteral("Oslo")); // default
    // The set now holds 2, 3, 4, 9, so the added row is record 4.
    EXPECT_EQ(rs->recordNumber(), 4);
    const Bookmark nine = rs->bookmark();
    rs->addNew();
    rs->setValue(QStringLiteral("id"), 10);
    // cancelUpdate drops the pending new row with id 10 and returns to id 9, where the set stood.
    rs->cancelUpdate();
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 9);
    EXPECT_EQ(ids(*rs), (QList<int>{2, 3, 4, 9}));
    ASSERT_TRUE(rs->moveToBookmark(two));
    // The bookmark of id 2 holds across the deletion before it; id 2 is now record 1.
    EXPECT_EQ(rs->recordNumber(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("city")).toString(), QStringLiteral("Molde"));
    ASSERT_TRUE(rs->moveToBookmark(nine));
    EXPECT_EQ(rs->value(QStringLiteral("name")).toString(), QStringLiteral("new"));

    auto stored =
        c.openRecordSet(QStringLiteral("SELECT id, city FROM %1 ORDER BY id").arg(people));
    EXPECT_EQ(ids(*stored), (QList<int>{2, 3, 4, 9}));
    stored->moveFirst();
    EXPECT_EQ(stored->value(1).toString(), QStringLiteral("Molde"));

    // A real server cursor refuses to sort with this message; a client one sorts, as in
    // ReadsTypedRowsAndSortsThem.
    if (server) {
        EXPECT_EQ(errorText([&] { rs->setSort(QStringLiteral("[name] DESC")); }),
                  QStringLiteral("Sorting needs a client-side cursor (CursorLocation=Client)."));
    }

    // A row deleted by someone else: resync says so and drops it.
    c.execute(QStringLiteral("DELETE FROM %1 WHERE id = 3").arg(people));
    // Position 2 of 2, 3, 4, 9 is id 3; once it is dropped, id 4 is current and three rows remain.
    ASSERT_TRUE(rs->moveTo(2));
    EXPECT_EQ(errorText([&] { rs->resync(); }), QString::fromUtf8(messages::rowDeleted));
    EXPECT_EQ(rs->value(QStringLiteral("id")).toInt(), 4);
    EXPECT_EQ(rs->recordCount(), 3);
    // A row changed elsewhere shows after a resync.
    c.execute(QStringLiteral("UPDATE %1 SET name = 'renamed' WHERE id = 4").arg(people));
    rs->resync();
    EXPECT_EQ(rs->value(QStringLiteral("name")).toString(), QStringLiteral("renamed"));
    // With id 4 deleted elsewhere too, writing an edit of it must throw; cancelUpdate then clears
    // the pending edit before the requery.
    c.execute(QStringLiteral("DELETE FROM %1 WHERE id = 4").arg(people));
    EXPECT_THROW(
        {
            rs->setValue(QStringLiteral("name"), QStringLiteral("gone"));
            rs->update();
        },
        DataError);
    rs->cancelUpdate();

    // Requery reads the data store again, with what others changed.
    c.execute(QStringLiteral("INSERT INTO %1 (id, name) VALUES (20, 'other')").arg(people));
    // The store now holds 2, 9 and 20, as ids 3 and 4 were deleted elsewhere; requery returns to
    // record 1.
    rs->requery();
    EXPECT_EQ(rs->recordNumber(), 1);
    EXPECT_EQ(ids(*rs), (QList<int>{2, 9, 20}));
    // A later server cursor on the connection starts afresh.
    rs.reset();
    c.execute(QStringLiteral("INSERT INTO %1 (id, name) VALUES (21, 'later')").arg(people));
    auto again = c.openRecordSet(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(people),
                                 CursorLocation::Server);
    EXPECT_EQ(ids(*again), (QList<int>{2, 9, 20, 21}));
}

// A table an open server cursor reads cannot be dropped under it: the drop
// fails with an error instead of waiting for ever, and works once the set is
// closed.
TEST_P(Provider, DropUnderAServerCursorFailsInsteadOfWaiting) {
    const QString table = people + QStringLiteral("_d");
    c.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY)").arg(table));
    c.execute(QStringLiteral("INSERT INTO %1 (id) VALUES (1)").arg(table));
    c.execute(QStringLiteral("INSERT INTO %1 (id) VALUES (2)").arg(table));
    {
        auto rs =
            c.openRecordSet(QStringLiteral("SELECT * FROM %1").arg(table), CursorLocation::Server);
        ASSERT_FALSE(rs->eof());
        // Only a provider with server cursors is expected to refuse the drop; for the others the
        // block just opens and releases the set.
        if (c.capabilities().serverCursors) {
            EXPECT_FALSE(errorText([&] {
                             c.execute(QStringLiteral("DROP TABLE %1").arg(table));
                         }).isEmpty());
            EXPECT_EQ(rs->value(0).toInt(), 1); // the set still reads
        }
    }
    c.execute(QStringLiteral("DROP TABLE %1").arg(table));
    // The third restriction is the table name and Value() leaves the others open; no row means the
    // table is gone.
    EXPECT_EQ(c.openSchema(SchemaKind::Tables, {Value(), Value(), table})->recordCount(), 0);
}

TEST_P(Provider, AnswersSchemaQuestions) {
    // Views exist only where the capability says so; the same check drops the view at the end.
    if (c.capabilities().views)
        c.execute(QStringLiteral("CREATE VIEW %1_v AS SELECT * FROM %1").arg(people));
    c.execute(QStringLiteral("CREATE INDEX %1_ix ON %1 (city, name)").arg(people));
    auto tables = c.openSchema(SchemaKind::Tables, {Value(), Value(), people});
    ASSERT_EQ(tables->recordCount(), 1);
    EXPECT_EQ(tables->value(QStringLiteral("TABLE_TYPE")).toString(), QStringLiteral("TABLE"));
    if (c.capabilities().views) {
        auto views =
            c.openSchema(SchemaKind::Tables, {Value(), Value(), people + QStringLiteral("_v")});
        ASSERT_EQ(views->recordCount(), 1);
        EXPECT_EQ(views->value(QStringLiteral("TABLE_TYPE")).toString(), QStringLiteral("VIEW"));
    }
    // Columns must come in table order. city's default text holds Oslo, possibly with quotes
    // around it, and its length is 30; id is declared NOT NULL.
    auto cols = c.openSchema(SchemaKind::Columns, {Value(), Value(), people});
    QStringList names;
    for (; !cols->eof(); cols->moveNext()) {
        names << cols->value(QStringLiteral("COLUMN_NAME")).toString();
        if (names.back() == u"city") {
            EXPECT_TRUE(cols->value(QStringLiteral("COLUMN_HASDEFAULT")).toBool());
            EXPECT_TRUE(cols->value(QStringLiteral("COLUMN_DEFAULT")).toString().contains(u"Oslo"));
            EXPECT_EQ(cols->value(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).toInt(), 30);
        }
        if (names.back() == u"id") {
            EXPECT_FALSE(cols->value(QStringLiteral("IS_NULLABLE")).toBool());
        }
    }
    EXPECT_EQ(names, (QStringList{"id", "name", "city"}));
    // For indexes the table name is the fifth restriction.
    auto idx = c.openSchema(SchemaKind::Indexes, {Value(), Value(), Value(), Value(), people});
    QStringList rows;
    for (; !idx->eof(); idx->moveNext())
        rows << QStringLiteral("%1:%2:%3")
                    .arg(idx->value(QStringLiteral("PRIMARY_KEY")).toBool())
                    .arg(idx->value(QStringLiteral("ORDINAL_POSITION")).toInt())
                    .arg(idx->value(QStringLiteral("COLUMN_NAME")).toString());
    // Each index column becomes a line of primary flag, position and name, and sorting makes the
    // provider's order irrelevant. The (city, name) index gives 0:1:city and 0:2:name, and the
    // primary key gives 1:1:id.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"0:1:city", "0:2:name", "1:1:id"}));
    auto pk = c.openSchema(SchemaKind::PrimaryKeys, {Value(), Value(), people});
    ASSERT_EQ(pk->recordCount(), 1);
    EXPECT_EQ(pk->value(QStringLiteral("COLUMN_NAME")).toString(), QStringLiteral("id"));
    if (c.capabilities().views)
        c.execute(QStringLiteral("DROP VIEW %1_v").arg(people));
}

TEST_P(Provider, ReportsErrorsWithTheProvidersText) {
    // The bad column must appear in the error, whether the statement runs through execute or opens
    // a set at either location.
    try {
        c.execute(QStringLiteral("SELECT nope FROM %1").arg(people));
        ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(u"nope")) << e.message().toStdString();
    }
    for (CursorLocation where : {CursorLocation::Client, CursorLocation::Server}) {
        QString text = errorText(
            [&] { c.openRecordSet(QStringLiteral("SELECT nope FROM %1").arg(people), where); });
        EXPECT_TRUE(text.contains(u"nope")) << text.toStdString();
    }
    // A failed statement leaves the connection usable.
    EXPECT_EQ(c.openRecordSet(QStringLiteral("SELECT id FROM %1").arg(people))->recordCount(), 4);
}

TEST_P(Provider, RunsProceduresWithOutputParameters) {
    // Saved queries of the embedded engine have input parameters only
    // (ProcedureActionsTest runs them).
    if (!c.capabilities().storedProcedures || !c.capabilities().outputParameters) {
        Command cmd(c);
        cmd.setType(CommandType::StoredProcedure);
        cmd.setText(QStringLiteral("nothing"));
        EXPECT_THROW(cmd.execute(), DataError);
        return;
    }
    QString proc = people + QStringLiteral("_p");
    // createProcedure has %1 for the name, so the procedure is unique to this run.
    c.execute(QString::fromUtf8(GetParam().createProcedure).arg(proc));
    Command cmd(c);
    cmd.setType(CommandType::StoredProcedure);
    cmd.setText(proc);
    // refreshParameters fills the list from the provider, in declaration order a, b, c.
    cmd.refreshParameters();
    ASSERT_EQ(cmd.parameters().size(), 3);
    EXPECT_EQ(cmd.parameters()[1].direction, ParameterDirection::InputOutput);
    EXPECT_EQ(cmd.parameters()[2].direction, ParameterDirection::Output);
    // By the procedure's text, a = 5 and b = 10 give b = 15 and c = 'done 5'.
    cmd.parameters()[0].value = 5;
    cmd.parameters()[1].value = 10;
    auto rows = cmd.open();
    EXPECT_EQ(cmd.parameters()[1].value.toInt(), 15);
    EXPECT_EQ(cmd.parameters()[2].value.toString(), QStringLiteral("done 5"));
    ASSERT_TRUE(rows); // the driver returns the outputs as a row too
    EXPECT_EQ(rows->recordCount(), 1);
    auto names = c.openSchema(SchemaKind::ProcedureParameters, {Value(), Value(), proc});
    QStringList got;
    for (; !names->eof(); names->moveNext())
        got << names->value(QStringLiteral("PARAMETER_NAME")).toString();
    EXPECT_EQ(got, (QStringList{"a", "b", "c"}));
    auto procs = c.openSchema(SchemaKind::Procedures, {Value(), Value(), proc});
    EXPECT_EQ(procs->recordCount(), 1);
    c.execute(QStringLiteral("DROP PROCEDURE %1").arg(proc));
}

// The case name becomes each test's suffix, e.g.
// Data/Provider.ReportsItsProviderName/EmbeddedPlain.
INSTANTIATE_TEST_SUITE_P(Data, Provider, ::testing::ValuesIn(providers),
                         [](const auto& info) { return std::string(info.param.name); });

// File Name points the connection at a .udl or .dsn file whose contents choose the provider; the
// key is matched regardless of case, as FILE NAME shows.
TEST(ConnectionFiles, UdlAndDsnFilesSelectTheirProviders) {
    QTemporaryDir dir;
    QString jetCs = freshJet(dir.path(), {});
    // A .udl file as Windows writes it: UTF-16 with a byte order mark.
    QString udl = dir.filePath(QStringLiteral("x.udl"));
    {
        QFile f(udl);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString text =
            QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") +
            jetCs + QStringLiteral("\r\n");
        // A little-endian byte order mark, then the text's UTF-16 units, two bytes each.
        f.write("\xff\xfe");
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    Connection a;
    a.open(QStringLiteral("File Name=%1").arg(udl));
    EXPECT_EQ(a.provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    QString dsn = dir.filePath(QStringLiteral("x.dsn"));
    {
        QFile f(dsn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An ODBC section naming the SQLite3 driver and a database file, written as UTF-8.
        f.write(
            QStringLiteral("[ODBC]\nDriver=SQLite3\nDatabase=%1/f.db\n").arg(dir.path()).toUtf8());
    }
    Connection b;
    b.open(QStringLiteral("FILE NAME=%1").arg(dsn));
    EXPECT_EQ(b.provider(), QStringLiteral("MSDASQL.1"));
    // Creating a table shows that the SQLite database named in the file really opened.
    b.execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    Connection c;
    // A file that does not exist must make open throw.
    EXPECT_THROW(
        c.open(QStringLiteral("File Name=%1").arg(dir.filePath(QStringLiteral("none.udl")))),
        DataError);
}

// The server declares no scroll cursor over a locking read; such a query still
// opens, with a client cursor, while other errors stay errors.
TEST(PostgresServerCursor, LockingReadOpensWithAClientCursor) {
    const QString cs = qEnvironmentVariable("KX_TEST_PG_ODBC");
    // Unlike the fixture, this test fails instead of skipping when the variable is empty.
    ASSERT_FALSE(cs.isEmpty()) << "KX_TEST_PG_ODBC is not set: run scripts/test.sh";
    Connection c;
    c.open(cs);
    const QString t =
        QStringLiteral("locked_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    c.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(20))").arg(t));
    c.execute(QStringLiteral("INSERT INTO %1 VALUES (1, 'a'), (2, 'b'), (3, 'c')").arg(t));
    // FOR UPDATE with a server cursor asked for must come back as a client set holding all three
    // rows.
    auto rs =
        c.openRecordSet(QStringLiteral("SELECT id, name FROM %1 ORDER BY id FOR UPDATE").arg(t),
                        CursorLocation::Server);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->cursorLocation(), CursorLocation::Client);
    EXPECT_EQ(rs->recordCount(), 3);
    rs->moveLast();
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("c"));
    rs.reset();
    // A genuine error with a server cursor asked for still throws and does not fall back to a
    // client cursor.
    EXPECT_THROW(
        c.openRecordSet(QStringLiteral("SELECT nothing FROM %1").arg(t), CursorLocation::Server),
        DataError);
    c.execute(QStringLiteral("DROP TABLE %1").arg(t));
}

// A session the server ends is seen as lost on its next statement: the error
// says so beside the server's text, and the connection reports it; another
// connection is not disturbed.
TEST(PostgresConnectionLoss, EndedSessionIsReportedAsLost) {
    const QString cs = qEnvironmentVariable("KX_TEST_PG_ODBC");
    ASSERT_FALSE(cs.isEmpty()) << "KX_TEST_PG_ODBC is not set: run scripts/test.sh";
    Connection victim, other;
    victim.open(cs);
    other.open(cs);
    // The victim's backend process id, read over its own connection.
    auto pid = victim.openRecordSet(QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_TRUE(pid && !pid->eof());
    EXPECT_FALSE(victim.connectionLost());
    // The other connection ends the victim's session with PostgreSQL's pg_terminate_backend.
    other.execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid->value(0).toInt()));
    // Starts with an empty message so the catch can assign the real error; if nothing is thrown
    // the checks below fail on it.
    DataError caught(QString{});
    try {
        victim.execute(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a statement on an ended session succeeded";
    } catch (const DataError& e) {
        caught = e;
    }
    EXPECT_TRUE(caught.connectionLost())
        << caught.sqlState().toStdString() << " " << caught.message().toStdString();
    EXPECT_TRUE(caught.message().contains(QString::fromUtf8(messages::connectionLost)))
        << caught.message().toStdString();
    EXPECT_TRUE(victim.connectionLost());
    EXPECT_FALSE(other.connectionLost());
    auto alive = other.openRecordSet(QStringLiteral("SELECT 1"));
    ASSERT_TRUE(alive && !alive->eof());
    EXPECT_EQ(alive->value(0).toInt(), 1);
}

// Results read into a client cursor come through the driver's own cursor
// where it has one; statements that no cursor can run still run whole.
TEST(PostgresClientCursor, StatementsNoCursorTakesStillRun) {
    const QString cs = qEnvironmentVariable("KX_TEST_PG_ODBC");
    ASSERT_FALSE(cs.isEmpty()) << "KX_TEST_PG_ODBC is not set: run scripts/test.sh";
    Connection c;
    c.open(cs);
    const QString table = QStringLiteral("kx_into_%1")
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    // In PostgreSQL, SELECT ... INTO creates the table and returns no rows, yet openRecordSet must
    // still run it.
    c.openRecordSet(
        QStringLiteral("SELECT v.id INTO %1 FROM (VALUES (1), (2), (3)) AS v(id)").arg(table));
    // A data-modifying WITH deletes ids 2 and 3 and counts them, so the result is 2 and one row is
    // left.
    auto moved =
        c.openRecordSet(QStringLiteral("WITH gone AS (DELETE FROM %1 WHERE id > 1 RETURNING id) "
                                       "SELECT count(*) AS n FROM gone")
                            .arg(table));
    ASSERT_TRUE(moved && !moved->eof());
    EXPECT_EQ(moved->value(0).toInt(), 2);
    auto left = c.openRecordSet(QStringLiteral("SELECT id FROM %1").arg(table));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->recordCount(), 1);
    c.execute(QStringLiteral("DROP TABLE %1").arg(table));
}
