// kxmigrate run as a user runs it, from an embedded database file to a
// database of its own on each test server; what arrived is read back through
// ODBC.
#include "platform/data/Command.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/Currency.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/ServerDatabase.h"
#include "tests/support/Services.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using kx::data::Column;
using kx::data::Command;
using kx::data::Connection;
using kx::data::Currency;
using kx::data::DataType;
using kx::data::Parameter;
using kx::data::Value;

// A target server by display name and the environment variable holding its connection text;
// PrintTo makes gtest print just the name for a parameter.
struct Server {
    const char* name;
    const char* variable;
};

void PrintTo(const Server& s, std::ostream* os) {
    *os << s.name;
}

// Each TEST_P runs once per entry; a server whose variable is unset is skipped, or failed under
// CI, by KX_REQUIRE_SERVICE in SetUp.
const Server kServers[] = {{"PostgreSQL", "KX_TEST_PG_ODBC"}, {"MariaDB", "KX_TEST_MARIADB_ODBC"}};

// Contains a space, so the tool must keep it whole; tests check it never appears in the tool's
// output.
const char kPassword[] = "m1grate pass";
const auto kIn = kx::data::ParameterDirection::Input;

// exitCode stays -1 when the tool timed out or did not exit normally.
struct ToolRun {
    int exitCode = -1;
    QString out; // the report
    QString err; // progress and failures
};

// Runs kxmigrate with args; the file's password comes in its environment
// variable when one is given.
ToolRun runTool(const QStringList& args, const QString& password = QString()) {
    QProcess p;
    // Starts from the test's environment minus KXMIGRATE_PASSWORD, so a value set outside the test
    // cannot reach the tool; only an explicit password is added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KXMIGRATE_PASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("KXMIGRATE_PASSWORD"), password);
    p.setProcessEnvironment(env);
    // No terminal to ask on: a missing password fails instead of waiting.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(KX_TEST_KXMIGRATE), args);
    // The tool gets an already closed standard input.
    p.closeWriteChannel();
    ToolRun r;
    // A two-minute limit; a hung tool is killed, err says so and exitCode stays -1.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("kxmigrate did not finish");
        return r;
    }
    // A crash counts as -1 rather than whatever exitCode() holds after an abnormal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Opens an existing file; makeSource uses the "New Database Password" key instead, to create one.
QString fileConnection(const QString& path, const QString& password) {
    kx::data::ConnectionString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    cs.set(QStringLiteral("Data Source"), path);
    if (!password.isEmpty())
        cs.set(QStringLiteral("Jet OLEDB:Database Password"), password);
    return cs.toString();
}

// How a column's values are compared after the trip: servers give numbers,
// dates and identifiers back in their own representation.
enum class Same { Text, Whole, Real, Single, Fixed, Flag, Moment, Bytes, Guid };

// One column of the Kinds table: its name, the embedded engine's type text, the parameter type
// used to insert it, how results are compared, and one value for each of the three rows.
struct KindCase {
    const char* column;
    const char* jetType;
    DataType type;
    Same same;
    std::vector<Value> rows; // one value per row; ID and Code are given apart
};

// Built in UTC so the stored moments do not depend on the machine's time zone.
QDateTime at(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Each of the 256 byte values once, 0 to 255; repeated 40 times it gives 10240 bytes.
QByteArray everyByte() {
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

// Every field kind the embedded engine stores, in three rows: values near
// the kind's limits, ordinary values, and nulls.
std::vector<KindCase> kindCases() {
    // A default Value is null, used as each case's third row.
    const Value null;
    return {
        {"Name",
         "TEXT(40)",
         DataType::VarWChar,
         Same::Text,
         {QStringLiteral("Åsa Ünder – 名前 \"q\" 'a'"), QStringLiteral("plain"), null}},
        {"Notes",
         "MEMO",
         DataType::LongVarWChar,
         Same::Text,
         {QString(20000, u'x'), QStringLiteral("line one\r\nline two"), null}},
        {"Small", "SHORT", DataType::SmallInt, Same::Whole, {-32768, 32767, null}},
        {"Tiny", "BYTE", DataType::UnsignedTinyInt, Same::Whole, {0, 255, null}},
        {"Whole", "LONG", DataType::Integer, Same::Whole, {INT_MIN, INT_MAX, null}},
        {"Ratio", "DOUBLE", DataType::Double, Same::Real, {3.141592653589793, -1e300, null}},
        {"Part", "SINGLE", DataType::Single, Same::Single, {1.5, -0.25, null}},
        {"Amount",
         "CURRENCY",
         DataType::Currency,
         Same::Fixed,
         {QVariant::fromValue(Currency::fromUnits(1234567891234)),
          QVariant::fromValue(Currency::fromUnits(-1)), null}},
        {"Exact", "DECIMAL(12,3)", DataType::Numeric, Same::Fixed, {123456789.125, -0.001, null}},
        {"Flag", "BIT", DataType::Boolean, Same::Flag, {true, false, null}},
        {"Stamp",
         "DATETIME",
         DataType::Date,
         Same::Moment,
         {at(2026, 7, 1, 13, 45, 30), at(1753, 1, 1, 0, 0, 0), null}},
        {"Picture",
         "LONGBINARY",
         DataType::LongVarBinary,
         Same::Bytes,
         {everyByte().repeated(40), QByteArray("\x89PNG\r\n\x1a\n", 8), null}},
        {"Raw",
         "VARBINARY(16)",
         DataType::VarBinary,
         Same::Bytes,
         {QByteArray(16, '\xfe'), QByteArray("\0a", 2), null}},
        {"Tag",
         "GUID",
         DataType::Guid,
         Same::Guid,
         {QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
          QStringLiteral("{00000000-0000-0000-0000-000000000001}"), null}},
    };
}

// IDs are given explicitly and with gaps; the highest, 40, is the one a new row's number must
// follow.
const qint64 kIds[] = {5, 17, 40};
const char* const kCodes[] = {"A1", "B2", "C3"};

// Whether the value that came back is the one that went.
::testing::AssertionResult sameValue(Same same, const Value& sent, const Value& got) {
    // Two nulls match and one null fails, before any conversion is tried.
    if (sent.isNull() || got.isNull()) {
        if (sent.isNull() == got.isNull())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "sent " << sent.toString().toStdString() << ", got "
               << got.toString().toStdString() << " (one of them null)";
    }
    // Both sides go through Currency text: a Currency directly by its units, anything else by
    // reading its text as a double.
    auto fixed = [](const Value& v) {
        if (v.userType() == qMetaTypeId<Currency>())
            return v.value<Currency>().toText();
        return Currency::fromDouble(v.toString().toDouble()).toText();
    };
    // GUIDs are compared without braces and in lower case, so braced upper-case and bare
    // lower-case forms match.
    auto guid = [](const Value& v) { return v.toString().remove(u'{').remove(u'}').toLower(); };
    bool equal = false;
    switch (same) {
    case Same::Text:
        equal = sent.toString() == got.toString();
        break;
    case Same::Whole:
        equal = sent.toLongLong() == got.toLongLong();
        break;
    case Same::Real:
        equal = sent.toDouble() == got.toDouble();
        break;
    case Same::Single:
        // Rounds both sides to float, so a single read back as a double still matches 1.5 or
        // -0.25.
        equal = float(sent.toDouble()) == float(got.toDouble());
        break;
    case Same::Fixed:
        equal = fixed(sent) == fixed(got);
        break;
    case Same::Flag:
        // The server's true shows as "1", "true" or "-1"; any other text counts as false.
        equal = sent.toBool() ==
                (got.toString() == u"1" || got.toString() == u"true" || got.toString() == u"-1");
        break;
    case Same::Moment:
        // Compares date and time parts only, ignoring the time spec each side carries.
        equal = sent.toDateTime().date() == got.toDateTime().date() &&
                sent.toDateTime().time() == got.toDateTime().time();
        break;
    case Same::Bytes:
        equal = sent.toByteArray() == got.toByteArray();
        break;
    case Same::Guid:
        equal = guid(sent) == guid(got);
        break;
    }
    if (equal)
        return ::testing::AssertionSuccess();
    // Values are cut to 80 characters, since some (the 20000-character memo) are long.
    return ::testing::AssertionFailure() << "sent " << sent.toString().left(80).toStdString()
                                         << ", got " << got.toString().left(80).toStdString();
}

// Case-insensitive, since a server may return column names in another case; -1 when absent.
int columnOf(const kx::data::RecordSet& rs, const QString& name) {
    const QList<Column>& cols = rs.columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Per server: SetUp finds the service's connection text, checks the temp folder for source files,
// and creates a fresh database that is dropped when server is destroyed with the fixture.
class MigrateTool : public ::testing::TestWithParam<Server> {
protected:
    QTemporaryDir dir;
    std::unique_ptr<kx::test::ServerDatabase> server;
    QString serviceText; // the service's own database, beside the test's

    void SetUp() override {
        // The macro returns from SetUp on skip or failure, before any database is made.
        KX_REQUIRE_SERVICE(serviceText, GetParam().variable);
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<kx::test::ServerDatabase>(serviceText);
    }

    // A new embedded database file; encrypted when a password is given.
    QString makeSource(const QString& name, const QString& password,
                       const std::function<void(Connection&)>& fill) {
        const QString path = dir.filePath(name);
        kx::data::ConnectionString cs;
        cs.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        cs.set(QStringLiteral("Data Source"), path);
        if (!password.isEmpty())
            cs.set(QStringLiteral("Jet OLEDB:New Database Password"), password);
        // createDatabase makes the file, then fill runs on a connection opened with the ordinary
        // password key.
        kx::data::createDatabase(cs.toString());
        Connection c;
        c.open(fileConnection(path, password));
        fill(c);
        return path;
    }

    // Rows of a target table, by its first column.
    std::unique_ptr<kx::data::RecordSet> targetTable(Connection& target, const QString& table) {
        // Sorting by the first column (ID here) gives rows in ID order for row-by-row comparison;
        // a null result is returned as it is.
        auto rs = target.openTable(table);
        if (rs)
            rs->setSort(rs->columns().first().name);
        return rs;
    }

    // Exact, case-sensitive match on TABLE_NAME.
    bool targetHas(Connection& target, const QString& table) {
        auto tables = target.openSchema(kx::data::SchemaKind::Tables);
        for (tables->moveFirst(); !tables->eof(); tables->moveNext())
            if (tables->value(QStringLiteral("TABLE_NAME")).toString() == table)
                return true;
        return false;
    }
};

// One ? per column, bound in order: columns {"A", "B"} of T give "INSERT INTO [T] ([A], [B])
// VALUES (?, ?)".
void insertRow(Connection& c, const QString& table, const QStringList& columns,
               const QList<Parameter>& params) {
    Command cmd(c);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    cmd.setText(
        QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (%3)")
            .arg(table, columns.join(QStringLiteral("], [")), marks.join(QStringLiteral(", "))));
    cmd.parameters() = params;
    cmd.execute();
}

TEST_P(MigrateTool, EveryFieldKindArrivesAsItWasAndAutoIncContinues) {
    const std::vector<KindCase> kinds = kindCases();
    // A counter primary key, a unique index on Code and a two-column index, so keys and indexes
    // are checked as well as data.
    const QString source = makeSource("kinds.mdb", kPassword, [&](Connection& c) {
        QStringList defs{QStringLiteral("[ID] COUNTER PRIMARY KEY"),
                         QStringLiteral("[Code] TEXT(10) NOT NULL")};
        for (const KindCase& k : kinds)
            defs << QStringLiteral("[%1] %2").arg(k.column, k.jetType);
        c.execute(QStringLiteral("CREATE TABLE [Kinds] (%1)").arg(defs.join(", ")));
        c.execute("CREATE UNIQUE INDEX [ByCode] ON [Kinds] ([Code])");
        c.execute("CREATE INDEX [ByNameWhole] ON [Kinds] ([Name], [Whole])");
        for (int row = 0; row < 3; ++row) {
            QStringList columns{"ID", "Code"};
            // ID is written explicitly into the COUNTER column, so the copy must keep 5, 17 and
            // 40.
            QList<Parameter> params{{"ID", DataType::Integer, kIn, 0, kIds[row]},
                                    {"Code", DataType::VarWChar, kIn, 0, kCodes[row]}};
            for (const KindCase& k : kinds) {
                columns << k.column;
                params << Parameter{k.column, k.type, kIn, 0, k.rows[std::size_t(row)]};
            }
            insertRow(c, "Kinds", columns, params);
        }
    });

    // Only the source path and target text are arguments; the password goes through the
    // environment.
    const ToolRun r = runTool({source, server->Text()}, kPassword);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // The final report is on stdout; progress such as "3 of 3 rows" is on stderr.
    EXPECT_TRUE(r.out.contains("Kinds: 3 rows copied")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Kinds: 3 of 3 rows")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(kPassword) || r.err.contains(kPassword));

    Connection target;
    target.open(server->Text());
    auto rows = targetTable(target, "Kinds");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->recordCount(), 3);
    rows->moveFirst();
    for (int row = 0; row < 3; ++row, rows->moveNext()) {
        EXPECT_EQ(rows->value(columnOf(*rows, "ID")).toLongLong(), kIds[row]);
        EXPECT_EQ(rows->value(columnOf(*rows, "Code")).toString(), kCodes[row]);
        for (const KindCase& k : kinds) {
            const int col = columnOf(*rows, k.column);
            ASSERT_GE(col, 0) << k.column;
            EXPECT_TRUE(sameValue(k.same, k.rows[std::size_t(row)], rows->value(col)))
                << k.column << " (" << k.jetType << ") in row " << row;
        }
    }

    // The key and both indexes were made again.
    bool primary = false, uniqueCode = false, nameWhole = false;
    // The fifth restriction limits the index rows to the Kinds table.
    auto ix = target.openSchema(kx::data::SchemaKind::Indexes,
                                {Value(), Value(), Value(), Value(), QStringLiteral("Kinds")});
    // Collects columns per index name so the two-column index is known by its ordered column list
    // whatever the server names it.
    QMap<QString, QStringList> columnsOf;
    for (ix->moveFirst(); !ix->eof(); ix->moveNext()) {
        const QString column = ix->value(QStringLiteral("COLUMN_NAME")).toString();
        columnsOf[ix->value(QStringLiteral("INDEX_NAME")).toString()] << column;
        primary = primary || (ix->value(QStringLiteral("PRIMARY_KEY")).toBool() && column == "ID");
        // Unique but not primary, on Code, identifies the ByCode index under any name.
        uniqueCode =
            uniqueCode || (ix->value(QStringLiteral("UNIQUE")).toBool() &&
                           !ix->value(QStringLiteral("PRIMARY_KEY")).toBool() && column == "Code");
    }
    for (const QStringList& cols : columnsOf)
        nameWhole = nameWhole || cols == QStringList{"Name", "Whole"};
    EXPECT_TRUE(primary);
    EXPECT_TRUE(uniqueCode);
    EXPECT_TRUE(nameWhole);

    // A new row takes the number after the highest one copied.
    rows->addNew();
    rows->setValue(QStringLiteral("Code"), QStringLiteral("D4"));
    rows->update();
    rows->requery();
    qint64 newId = -1;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        if (rows->value(columnOf(*rows, "Code")).toString() == u"D4")
            newId = rows->value(columnOf(*rows, "ID")).toLongLong();
    EXPECT_EQ(newId, 41);
}

// Rows go in groups of the same given columns: many rows, a null now and
// then, and rows of nothing but nulls all arrive, in order.
TEST_P(MigrateTool, ManyRowsArriveWhateverColumnsTheyGive) {
    const int kRows = 1000;
    // No password, so the tool runs without KXMIGRATE_PASSWORD.
    const QString source = makeSource("many.mdb", {}, [&](Connection& c) {
        c.execute("CREATE TABLE [Many] ([ID] COUNTER PRIMARY KEY, [Name] TEXT(20), [N] LONG)");
        c.execute("CREATE TABLE [Loose] ([A] TEXT(5), [B] LONG)");
        // One transaction around the 1000 inserts.
        c.beginTransaction();
        for (int i = 1; i <= kRows; ++i)
            insertRow(c, "Many", {"ID", "Name", "N"},
                      {{"ID", DataType::Integer, kIn, 0, i},
                       {"Name", DataType::VarWChar, kIn, 0,
                        i % 7 == 0 ? Value() : Value(QStringLiteral("row %1").arg(i))},
                       {"N", DataType::Integer, kIn, 0, i * 3}});
        c.commit();
        // Loose has no key; B is never given, so three of its four rows are nothing but nulls.
        for (const Value& a : {Value(), Value(), Value(QStringLiteral("x")), Value()})
            insertRow(c, "Loose", {"A"}, {{"A", DataType::VarWChar, kIn, 0, a}});
    });
    const ToolRun r = runTool({source, server->Text()});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Many: 1000 rows copied")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Loose: 4 rows copied")) << r.out.toStdString();

    Connection target;
    target.open(server->Text());
    auto rows = targetTable(target, "Many");
    ASSERT_EQ(rows->recordCount(), kRows);
    int i = 0, wrong = 0;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        ++i;
        const Value name = rows->value(QStringLiteral("Name"));
        // Counts mismatching rows instead of failing each one; i runs from 1 in step with the IDs
        // because rows come sorted by ID.
        wrong += rows->value(QStringLiteral("ID")).toInt() != i ||
                 rows->value(QStringLiteral("N")).toInt() != i * 3 ||
                 (i % 7 == 0 ? !name.isNull() : name.toString() != QStringLiteral("row %1").arg(i));
    }
    EXPECT_EQ(wrong, 0);
    auto loose = target.openTable(QStringLiteral("Loose"));
    EXPECT_EQ(loose->recordCount(), 4);
}

// The server refuses a value of the second table half-way (a text longer
// than its column, which the embedded engine does not check): that table is
// not there afterwards, the first one is, and the report and exit code say so.
TEST_P(MigrateTool, AFailingTableLeavesNothingAndTheReportNamesIt) {
    const QString source = makeSource("two.mdb", {}, [](Connection& c) {
        for (const char* table : {"Good", "Poisoned"}) {
            c.execute(QStringLiteral("CREATE TABLE [%1] ([ID] COUNTER PRIMARY KEY, [Word] TEXT(5))")
                          .arg(table));
            for (const char* word : {"one", "two"})
                insertRow(c, table, {"Word"}, {{"Word", DataType::VarWChar, kIn, 0, word}});
        }
        // A third row of 19 characters in a TEXT(5) column: the embedded engine stores it, but the
        // server refuses it.
        insertRow(c, "Poisoned", {"Word"},
                  {{"Word", DataType::VarWChar, kIn, 0, QStringLiteral("far too long a word")}});
    });
    {
        Connection check;
        check.open(fileConnection(source, {}));
        auto rs = check.openRecordSet("SELECT COUNT(*) FROM [Poisoned]");
        // Without this row on the source side the tool would meet no refusal, and the test would
        // prove nothing.
        ASSERT_EQ(rs->value(0).toInt(), 3) << "the embedded engine refused the long text itself";
    }

    // --batch-rows 1 sends one row per batch, so two rows reach the server before the third fails,
    // and the table's absence afterwards shows it was removed.
    const ToolRun r = runTool({"--batch-rows", "1", source, server->Text()});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Good: 2 rows copied")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Poisoned: FAILED, nothing written:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("1 of 2 tables copied, 1 failed.")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Poisoned: 2 of 3 rows")) << "rows went in before the failure";

    Connection target;
    target.open(server->Text());
    EXPECT_TRUE(targetHas(target, "Good"));
    EXPECT_FALSE(targetHas(target, "Poisoned"));
}

// A table of the same name on the server is left alone unless --replace
// says otherwise.
TEST_P(MigrateTool, AnExistingTableIsReplacedOnlyWhenAskedTo) {
    const QString source = makeSource("one.mdb", {}, [](Connection& c) {
        c.execute("CREATE TABLE [Cities] ([ID] COUNTER PRIMARY KEY, [City] TEXT(20))");
        for (const char* city : {"Oslo", "Lima"})
            insertRow(c, "Cities", {"City"}, {{"City", DataType::VarWChar, kIn, 0, city}});
    });
    ASSERT_EQ(runTool({source, server->Text()}).exitCode, 0);
    Connection target;
    target.open(server->Text());
    // Reopens the table on each call and reads column 1 (City) of the lowest ID.
    auto cityOfFirst = [&] {
        auto rows = targetTable(target, "Cities");
        rows->moveFirst();
        return rows->value(1).toString();
    };
    {
        auto rows = targetTable(target, "Cities");
        rows->moveFirst();
        // Changes the copied first row on the server, so later runs show whether the table was
        // kept or replaced.
        rows->setValue(1, QStringLiteral("Changed there"));
        rows->update();
    }

    // Without --replace the run fails with exit 1 and the change survives.
    const ToolRun refused = runTool({source, server->Text()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.contains("Cities: FAILED, nothing written: The target already has"))
        << refused.out.toStdString();
    EXPECT_EQ(cityOfFirst(), "Changed there");

    const ToolRun replaced = runTool({"--replace", source, server->Text()});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.out.toStdString() << replaced.err.toStdString();
    EXPECT_EQ(cityOfFirst(), "Oslo");
}

// MariaDB's driver lists the tables of every database on the server: one of
// the same name in another database is no reason to refuse the copy.
TEST_P(MigrateTool, ATableInAnotherDatabaseIsNoneOfTheTargets) {
    // A random suffix keeps the name from clashing between runs.
    const QString name = QStringLiteral("elsewhere_%1")
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    const QString source = makeSource("same.mdb", {}, [&](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE [%1] ([ID] COUNTER PRIMARY KEY)").arg(name));
    });
    // Made in the service's own database, not the test's, so the target database stays free of it.
    Connection other;
    other.open(serviceText);
    other.execute(QStringLiteral("CREATE TABLE %1 (id INTEGER)").arg(name));
    const ToolRun r = runTool({source, server->Text()});
    // Dropped right after the run, before any expectation.
    other.execute(QStringLiteral("DROP TABLE ") + name);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // The source table is empty, so the report says 0 rows.
    EXPECT_TRUE(r.out.contains(name + ": 0 rows copied")) << r.out.toStdString();
}

// Each instance takes the server name as its suffix, e.g. Servers/MigrateTool.<test>/PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Servers, MigrateTool, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             return std::string(info.param.name);
                         });

// A data source whose SQL the tool does not write (SQLite through ODBC here)
// is refused before anything is written to it.
TEST(MigrateToolTarget, AnUnsupportedServerIsRefusedUntouched) {
    // No fixture and no service: the target is a local file.
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.mdb");
    kx::data::ConnectionString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    cs.set(QStringLiteral("Data Source"), path);
    kx::data::createDatabase(cs.toString());
    {
        Connection c;
        c.open(fileConnection(path, {}));
        c.execute("CREATE TABLE [T] ([ID] COUNTER PRIMARY KEY)");
    }
    // The SQLite file target is reached through ODBC; after the refusal its schema must list no
    // tables.
    const QString target = QStringLiteral("Driver=SQLite3;Database=%1;").arg(dir.filePath("o.db"));
    const ToolRun r = runTool({path, target});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("PostgreSQL and MariaDB (or MySQL) are supported"))
        << r.err.toStdString();
    Connection check;
    check.open(target);
    auto tables = check.openSchema(kx::data::SchemaKind::Tables);
    EXPECT_EQ(tables->recordCount(), 0);
}

// The file's password: a wrong one opens nothing and is not repeated in
// what the tool prints. No server is reached.
TEST(MigrateToolPassword, AWrongPasswordOpensNothingAndIsNeverPrinted) {
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.mdb");
    kx::data::ConnectionString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    cs.set(QStringLiteral("Data Source"), path);
    cs.set(QStringLiteral("Jet OLEDB:New Database Password"), QStringLiteral("right one"));
    kx::data::createDatabase(cs.toString());
    // A driver that cannot exist, so any run that got as far as the target would fail there.
    const QString target = QStringLiteral("Driver={No Such Driver};Server=127.0.0.1;");

    // The wrong password given once as --password and once through the environment (when only two
    // arguments are given); neither run may print any of the three secrets.
    for (const QStringList& how :
         {QStringList{"--password", "wrong-secret-1", path, target}, QStringList{path, target}}) {
        const ToolRun r = runTool(how, how.size() == 2 ? "wrong-secret-2" : QString());
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        for (const char* secret : {"wrong-secret-1", "wrong-secret-2", "right one"})
            EXPECT_FALSE(r.out.contains(secret) || r.err.contains(secret)) << secret;
    }
    // An empty --password is a usage error, exit code 2.
    const ToolRun usage = runTool({"--password", "", path, target});
    EXPECT_EQ(usage.exitCode, 2);
}

} // namespace
