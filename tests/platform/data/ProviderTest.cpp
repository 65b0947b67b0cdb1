// One body per behaviour, run against every provider: the embedded engine
// (plain and with a password), PostgreSQL through ODBC and SQLite through
// ODBC. What a provider cannot do it says through its capability flags.
#include "platform/data/Command.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DatabaseFile.h"
#include "tests/platform/data/QtPrinters.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx::data;

namespace {

struct ProviderCase {
    const char* name;
    // Makes a fresh data source in dir; empty when the service is missing.
    std::function<QString(const QString& dir)> connect;
    const char* provider;
    // Procedure with an input, an input-output and an output parameter that
    // also returns rows; empty where the provider has none.
    const char* createProcedure;
};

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

const ProviderCase providers[] = {
    {"EmbeddedPlain", [](const QString& d) { return freshJet(d, {}); }, "Microsoft.Jet.OLEDB.4.0",
     ""},
    {"EmbeddedPassword", [](const QString& d) { return freshJet(d, QStringLiteral("pw")); },
     "Microsoft.Jet.OLEDB.4.0", ""},
    {"PostgresOdbc", [](const QString&) { return qEnvironmentVariable("KX_TEST_PG_ODBC"); },
     "MSDASQL.1",
     "CREATE PROCEDURE %1(a integer, INOUT b integer, OUT c varchar) LANGUAGE plpgsql AS $$ "
     "BEGIN b := b + a; c := 'done ' || a; END $$"},
    {"SqliteOdbc",
     [](const QString& d) { return QStringLiteral("Driver=SQLite3;Database=%1/o.db;").arg(d); },
     "MSDASQL.1", ""},
};

class Provider : public ::testing::TestWithParam<ProviderCase> {
protected:
    QTemporaryDir dir;
    Connection c;
    QString people; // a table name of this test's own

    void SetUp() override {
        QString cs = GetParam().connect(dir.path());
        ASSERT_FALSE(cs.isEmpty())
            << "KX_TEST_PG_ODBC is not set: run scripts/test.sh, which starts "
               "scripts/services/postgres.sh";
        c.open(cs);
        people = QStringLiteral("people_%1")
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        c.execute(
            QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(50), "
                           "city VARCHAR(30) DEFAULT 'Oslo')")
                .arg(people));
        Command insert(c);
        insert.setText(
            QStringLiteral("INSERT INTO %1 (id, name, city) VALUES (?, ?, ?)").arg(people));
        const QVector<QVector<Value>> rows = {{1, QStringLiteral("bob"), QStringLiteral("Bergen")},
                                              {2, QStringLiteral("Anna"), Value()},
                                              {3, Value(), QStringLiteral("Aal")},
                                              {4, QStringLiteral("anna"), QStringLiteral("Oslo")}};
        for (const auto& r : rows) {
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
        if (c.isOpen())
            c.execute(QStringLiteral("DROP TABLE %1").arg(people));
    }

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
    rs->setSort(QStringLiteral("[name] ASC, city DESC"));
    EXPECT_EQ(ids(*rs), (QList<int>{3, 4, 2, 1}));
    EXPECT_EQ(rs->recordNumber(), 0);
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
    rs->moveTo(2);
    rs->setValue(QStringLiteral("city"), QStringLiteral("Molde"));
    rs->update();
    rs->moveTo(1);
    rs->deleteRecord();
    rs->addNew();
    rs->setValue(QStringLiteral("id"), 9);
    rs->setValue(QStringLiteral("name"), QStringLiteral("new"));
    rs->update();
    EXPECT_EQ(rs->value(QStringLiteral("city")).toString(),
              QStringLiteral("Oslo")); // the default shows
    auto check = c.openRecordSet(QStringLiteral("SELECT id, city FROM %1 ORDER BY id").arg(people));
    EXPECT_EQ(ids(*check), (QList<int>{2, 3, 4, 9}));
    check->moveFirst();
    EXPECT_EQ(check->value(1).toString(), QStringLiteral("Molde"));
    // A row deleted by someone else cannot be updated.
    c.execute(QStringLiteral("DELETE FROM %1 WHERE id = 3").arg(people));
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

TEST_P(Provider, AnswersSchemaQuestions) {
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
    auto idx = c.openSchema(SchemaKind::Indexes, {Value(), Value(), Value(), Value(), people});
    QStringList rows;
    for (; !idx->eof(); idx->moveNext())
        rows << QStringLiteral("%1:%2:%3")
                    .arg(idx->value(QStringLiteral("PRIMARY_KEY")).toBool())
                    .arg(idx->value(QStringLiteral("ORDINAL_POSITION")).toInt())
                    .arg(idx->value(QStringLiteral("COLUMN_NAME")).toString());
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"0:1:city", "0:2:name", "1:1:id"}));
    auto pk = c.openSchema(SchemaKind::PrimaryKeys, {Value(), Value(), people});
    ASSERT_EQ(pk->recordCount(), 1);
    EXPECT_EQ(pk->value(QStringLiteral("COLUMN_NAME")).toString(), QStringLiteral("id"));
    if (c.capabilities().views)
        c.execute(QStringLiteral("DROP VIEW %1_v").arg(people));
}

TEST_P(Provider, ReportsErrorsWithTheProvidersText) {
    try {
        c.execute(QStringLiteral("SELECT nope FROM %1").arg(people));
        ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(u"nope")) << e.message().toStdString();
    }
    // A failed statement leaves the connection usable.
    EXPECT_EQ(c.openRecordSet(QStringLiteral("SELECT id FROM %1").arg(people))->recordCount(), 4);
}

TEST_P(Provider, RunsProceduresWithOutputParameters) {
    if (!c.capabilities().storedProcedures) {
        Command cmd(c);
        cmd.setType(CommandType::StoredProcedure);
        cmd.setText(QStringLiteral("nothing"));
        EXPECT_THROW(cmd.execute(), DataError);
        return;
    }
    QString proc = people + QStringLiteral("_p");
    c.execute(QString::fromUtf8(GetParam().createProcedure).arg(proc));
    Command cmd(c);
    cmd.setType(CommandType::StoredProcedure);
    cmd.setText(proc);
    cmd.refreshParameters();
    ASSERT_EQ(cmd.parameters().size(), 3);
    EXPECT_EQ(cmd.parameters()[1].direction, ParameterDirection::InputOutput);
    EXPECT_EQ(cmd.parameters()[2].direction, ParameterDirection::Output);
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

INSTANTIATE_TEST_SUITE_P(Data, Provider, ::testing::ValuesIn(providers),
                         [](const auto& info) { return std::string(info.param.name); });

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
        f.write(
            QStringLiteral("[ODBC]\nDriver=SQLite3\nDatabase=%1/f.db\n").arg(dir.path()).toUtf8());
    }
    Connection b;
    b.open(QStringLiteral("FILE NAME=%1").arg(dsn));
    EXPECT_EQ(b.provider(), QStringLiteral("MSDASQL.1"));
    b.execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    Connection c;
    EXPECT_THROW(
        c.open(QStringLiteral("File Name=%1").arg(dir.filePath(QStringLiteral("none.udl")))),
        DataError);
}
