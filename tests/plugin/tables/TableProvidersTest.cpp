// The table object's main paths through the test host, written once and run
// against every provider: the embedded engine with a plain file and with a
// password-protected (encrypted) file, and PostgreSQL through ODBC (the
// server comes from scripts/services/postgres.sh; without it these cases fail).
#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using kx::test::FakeHost;

// Creates the QApplication on the first call and keeps it for the whole process. argc and argv are
// static because QApplication keeps references to them for as long as it lives. The object is
// never deleted, so it outlives every test.
QApplication& App() {
    static int argc = 1;
    static char name[] = "table_providers_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The backend that each test runs against. SetUp chooses the connection string and the creation
// steps by this value.
enum class Kind { EmbeddedPlain, EmbeddedPassword, PostgresOdbc };

// One test parameter: a name, which also becomes the test-name suffix, and the statements that
// create the three tables.
struct Provider {
    const char* name;
    Kind kind;
    // The tables every case starts from, in the provider's own SQL.
    const char* clients;
    // parts has no primary key, so TransferActions can check a write-back into a table that has no
    // key.
    const char* parts;
    // empty has no rows, which lets DeleteCases save into a table that has nothing in it yet.
    const char* empty;
};

// The two embedded entries differ only in kind, because both use the same engine dialect (COUNTER,
// LONGBINARY). The PostgreSQL entry uses SERIAL and BYTEA instead.
const Provider kProviders[] = {
    {"EmbeddedPlain", Kind::EmbeddedPlain,
     "CREATE TABLE clients (id COUNTER PRIMARY KEY, name TEXT(50), qty INTEGER, "
     "photo LONGBINARY, created DATETIME DEFAULT Now())",
     "CREATE TABLE parts (a TEXT(20), b TEXT(20), c TEXT(20), d INTEGER)",
     "CREATE TABLE empty (id COUNTER PRIMARY KEY, name TEXT(50))"},
    {"EmbeddedPassword", Kind::EmbeddedPassword,
     "CREATE TABLE clients (id COUNTER PRIMARY KEY, name TEXT(50), qty INTEGER, "
     "photo LONGBINARY, created DATETIME DEFAULT Now())",
     "CREATE TABLE parts (a TEXT(20), b TEXT(20), c TEXT(20), d INTEGER)",
     "CREATE TABLE empty (id COUNTER PRIMARY KEY, name TEXT(50))"},
    {"PostgresOdbc", Kind::PostgresOdbc,
     "CREATE TABLE clients (id SERIAL PRIMARY KEY, name VARCHAR(50), qty INTEGER, "
     "photo BYTEA, created TIMESTAMP DEFAULT now())",
     "CREATE TABLE parts (a VARCHAR(20), b VARCHAR(20), c VARCHAR(20), d INTEGER)",
     "CREATE TABLE empty (id SERIAL PRIMARY KEY, name VARCHAR(50))"},
};

// Before each test, the fixture creates a new temporary directory, creates the tables, inserts
// three clients (Ann 1, Bob 2, Cid 3) and one parts row, and builds a FakeHost that has already
// opened the database under the alias "DB".
class TableProviders : public ::testing::TestWithParam<Provider> {
protected:
    void SetUp() override {
        App();
        // If the temporary directory could not be created, the file path below would point
        // nowhere, so the test stops here.
        ASSERT_TRUE(dir_.isValid());
        const Provider& p = GetParam();
        // Both embedded cases place clients.mdb in this test's own directory, so every test starts
        // from a new file.
        const QString jet =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.filePath("clients.mdb") + ";";
        switch (p.kind) {
        case Kind::EmbeddedPlain:
            cs_ = jet;
            kx::data::createDatabase(cs_);
            break;
        case Kind::EmbeddedPassword:
            // The password is quoted because it contains a semicolon, which otherwise separates
            // connection-string parts. Creation uses the "New Database Password" key and opening
            // uses the "Database Password" key.
            kx::data::createDatabase(jet + "Jet OLEDB:New Database Password='pa;ss';");
            cs_ = jet + "Jet OLEDB:Database Password='pa;ss';";
            break;
        case Kind::PostgresOdbc: {
            // A missing or empty variable stops the test at this point instead of failing later on
            // a connection error.
            const char* pg = std::getenv("KX_TEST_PG_ODBC");
            ASSERT_TRUE(pg && *pg) << "KX_TEST_PG_ODBC is not set (scripts/services/postgres.sh)";
            cs_ = QString::fromUtf8(pg);
            break;
        }
        }
        // Setup goes through a direct Connection, not the plug-in, so the tables and rows exist
        // before the host opens the database.
        kx::data::Connection c;
        c.open(cs_);
        // Only the PostgreSQL server keeps tables from earlier runs. The embedded file is new each
        // time, so only the server needs its old tables dropped.
        for (const char* table : {"clients", "parts", "empty"})
            if (p.kind == Kind::PostgresOdbc)
                c.execute(QString("DROP TABLE IF EXISTS %1").arg(table));
        c.execute(p.clients);
        c.execute(p.parts);
        c.execute(p.empty);
        // On freshly created tables these rows get keys 1, 2 and 3. Later queries such as WHERE
        // id=2 rely on that.
        c.execute("INSERT INTO clients (name, qty) VALUES ('Ann', 1)");
        c.execute("INSERT INTO clients (name, qty) VALUES ('Bob', 2)");
        c.execute("INSERT INTO clients (name, qty) VALUES ('Cid', 3)");
        c.execute("INSERT INTO parts (a, b, c, d) VALUES ('a', 'b', 'c', 4)");
        c.close();
        FakeHost::Options o;
        o.unloadAtEnd = false; // the plug-in's widgets live in this process's Qt
        host_ = std::make_unique<FakeHost>(o);
        // Every test addresses the database by the alias "DB". SetUp requires that opening
        // succeeds and leaves the error variable empty.
        ASSERT_TRUE(Exec("vrnOpenDatabase", {"DB", cs_.toStdString()}));
        ASSERT_EQ(Error(), "");
    }
    void TearDown() override { host_.reset(); }

    bool Exec(const std::string& action, const std::vector<std::string>& params) {
        return host_->exec(action, params);
    }
    // Puts the alias and the clients table before the extra parameters. For example,
    // Table("vrnGotoRecord", {"2"}) runs vrnGotoRecord with {"DB", "clients", "2"}.
    bool Table(const std::string& action, std::vector<std::string> more = {}) {
        std::vector<std::string> params{"DB", "clients"};
        params.insert(params.end(), more.begin(), more.end());
        return Exec(action, params);
    }
    // Host variables are named alias.table.field. For example, Var("$RecCount", "Big") reads
    // "DB.Big.$RecCount".
    std::string Var(const std::string& field, const std::string& table = "clients") const {
        return host_->variable("DB." + table + "." + field);
    }
    // Writes the host variable directly, as a script would, without running any action. The
    // plug-in only sees the new value on its next action.
    void SetVar(const std::string& field, const std::string& value) {
        host_->variables["DB.clients." + field] = value;
    }
    // The tests treat an empty error variable as success.
    std::string Error() const { return host_->variable("[vrnError]"); }
    // One value read straight from the database, past the plug-in.
    QVariant Stored(const QString& sql) {
        kx::data::Connection c;
        c.open(cs_);
        auto rs = c.openRecordSet(sql);
        // moveFirst must run before value(0). The comma operator puts both calls in order inside
        // the conditional.
        return rs && rs->recordCount() > 0 ? (rs->moveFirst(), rs->value(0)) : QVariant();
    }

    QTemporaryDir dir_;
    QString cs_;
    std::unique_ptr<FakeHost> host_;
};

TEST_P(TableProviders, NavigationAndStatusVariables) {
    ASSERT_TRUE(Table("vrnOpenTable", {""}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("name"), "Ann");
    EXPECT_EQ(Var("qty"), "1");
    EXPECT_EQ(Var("$RecNum"), "1");
    EXPECT_EQ(Var("$RecCount"), "3");
    EXPECT_EQ(Var("$State"), "Browse");
    // Each entry is an action, its extra parameters, and the name expected afterwards. Each move
    // starts where the previous one ended. Next on the last record and Prev on the first stay
    // where they are, and GotoRecord 99 of 3 lands on the last record.
    const std::pair<std::vector<std::string>, const char*> moves[] = {
        {{"vrnNext"}, "Bob"},
        {{"vrnLast"}, "Cid"},
        {{"vrnNext"}, "Cid"},
        {{"vrnFirst"}, "Ann"},
        {{"vrnPrev"}, "Ann"},
        {{"vrnGotoRecord", "2"}, "Bob"},
        {{"vrnGotoRecord", "99"}, "Cid"},
    };
    for (const auto& [move, name] : moves) {
        // Everything after the action name becomes the extra parameters. Only vrnGotoRecord has
        // any.
        std::vector<std::string> more(move.begin() + 1, move.end());
        Table(move[0], more);
        EXPECT_EQ(Error(), "") << move[0];
        EXPECT_EQ(Var("name"), name) << move[0];
    }
    // After GotoRecord 99 the record number is 3, the record count, not 99.
    EXPECT_EQ(Var("$RecNum"), "3");
}

// Auto-edit is in effect right after opening, so an edited variable is written when the record
// changes. Once it is turned off, a move throws the edit away and only vrnSaveEdits writes.
TEST_P(TableProviders, EditsAreWrittenBackOnMoveOnlyWithAutoEdit) {
    Table("vrnOpenTable", {""});
    SetVar("name", "Anna");
    Table("vrnNext");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT name FROM clients WHERE id=1").toString(), "Anna");
    EXPECT_EQ(Var("name"), "Bob");

    Table("vrnSetAutoEdit", {"No"});
    SetVar("name", "Bobby");
    Table("vrnNext");
    Table("vrnPrev");
    // Back on Bob, the variable shows the stored value again, so "Bobby" was discarded rather than
    // kept.
    EXPECT_EQ(Var("name"), "Bob");
    EXPECT_EQ(Stored("SELECT name FROM clients WHERE id=2").toString(), "Bob");
    SetVar("name", "Robert");
    SetVar("qty", "22");
    Table("vrnSaveEdits");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT name FROM clients WHERE id=2").toString(), "Robert");
    EXPECT_EQ(Stored("SELECT qty FROM clients WHERE id=2").toInt(), 22);
}

TEST_P(TableProviders, AddedRecordGetsDefaultsAndItsKey) {
    Table("vrnOpenTable", {""});
    Table("vrnAddRecord");
    EXPECT_EQ(Var("$State"), "Insert");
    EXPECT_EQ(Var("name"), "");
    EXPECT_NE(Var("created"), ""); // the database's default, evaluated by the database
    SetVar("name", "Dan");
    SetVar("qty", "4");
    Table("vrnSaveEdits");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("$State"), "Browse");
    EXPECT_EQ(Var("$RecCount"), "4");
    EXPECT_EQ(Var("name"), "Dan");
    // The new key is read from the database rather than assumed to be 4.
    const QVariant id = Stored("SELECT id FROM clients WHERE name='Dan'");
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(Var("id"), id.toString().toStdString()); // the generated key shows
    EXPECT_EQ(Stored("SELECT qty FROM clients WHERE name='Dan'").toInt(), 4);
    EXPECT_FALSE(Stored("SELECT created FROM clients WHERE name='Dan'").isNull());
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM clients").toInt(), 4);
    // The next record added gets the next key.
    Table("vrnAddRecord");
    SetVar("name", "Eve");
    Table("vrnSaveEdits");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("id"),
              Stored("SELECT id FROM clients WHERE name='Eve'").toString().toStdString());
    // Eve's key must differ from Dan's, so each added record gets its own generated key.
    EXPECT_NE(Var("id"), id.toString().toStdString());
}

// Each step depends on the previous state. Bob is deleted and Cid takes his place, then Cid as the
// last record leaves Ann current, then an unsaved record is added and deleted, then Ann is
// deleted, and finally a delete runs on no rows.
TEST_P(TableProviders, DeleteCases) {
    Table("vrnOpenTable", {""});
    Table("vrnNext");
    Table("vrnDeleteRecord"); // in the middle: the next record takes its place
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("$RecCount"), "2");
    EXPECT_EQ(Var("name"), "Cid");
    Table("vrnLast");
    Table("vrnDeleteRecord"); // the last: the new last is current
    EXPECT_EQ(Var("name"), "Ann");
    Table("vrnAddRecord");
    Table("vrnDeleteRecord"); // an unsaved record is only discarded
    EXPECT_EQ(Var("$RecCount"), "1");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM clients").toInt(), 1);
    Table("vrnDeleteRecord");
    EXPECT_EQ(Var("$RecCount"), "0");
    EXPECT_EQ(Var("name"), "");
    Table("vrnDeleteRecord"); // on an empty table: nothing, no error
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM clients").toInt(), 0);

    Exec("vrnOpenTable", {"DB", "empty", ""});
    EXPECT_EQ(Var("$RecCount", "empty"), "0");
    host_->variables["DB.empty.name"] = "first";
    // The table has no rows, so saving with a non-empty variable inserts one.
    Exec("vrnSaveEdits", {"DB", "empty"}); // a non-empty variable makes a record
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT name FROM empty").toString(), "first");
}

TEST_P(TableProviders, PictureVariablesUseTemporaryFilesWithTheFileTag) {
    const QString png = dir_.filePath("dot.png");
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));
    QFile in(png);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray content = in.readAll();

    Table("vrnOpenTable", {""});
    // Setting a picture field's variable to an image file path and saving stores that file's bytes
    // in the field.
    SetVar("photo", png.toStdString());
    Table("vrnSaveEdits");
    EXPECT_EQ(Error(), "");
    const QByteArray stored = Stored("SELECT photo FROM clients WHERE id=1").toByteArray();
    EXPECT_TRUE(stored.startsWith(content));
    // The stored value must end with this 13-byte trailer. The literal is split after the first
    // byte so that the following letter is not read as part of the hex escape.
    EXPECT_TRUE(stored.endsWith(QByteArray("\x02"
                                           "DR\x03\x04KXDB\x03png",
                                           13)));
    // After saving, the variable holds the path of a temporary copy, not the original file.
    const QString temp = QString::fromStdString(Var("photo"));
    ASSERT_TRUE(QFile::exists(temp));
    EXPECT_NE(temp, png);
    QFile tf(temp);
    ASSERT_TRUE(tf.open(QIODevice::ReadOnly));
    EXPECT_EQ(tf.readAll(), content); // without the tag

    // Moving to another record deletes that temporary file.
    Table("vrnNext");
    EXPECT_FALSE(QFile::exists(temp));
    Table("vrnPrev");
    // The test expects the asterisk to be replaced by png, the extension of the saved image.
    Table("vrnExportBlob", {"photo", dir_.filePath("out.*").toStdString()});
    EXPECT_EQ(Error(), "");
    QFile out(dir_.filePath("out.png"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), content);

    // An empty variable makes the field null, not an empty byte array.
    SetVar("photo", ""); // the empty text empties the field
    Table("vrnSaveEdits");
    EXPECT_TRUE(Stored("SELECT photo FROM clients WHERE id=1").isNull());
}

TEST_P(TableProviders, TransferActions) {
    Table("vrnOpenTable", {""});
    Table("vrnNext");
    // Collects the name field from every row. Each value is followed by the delimiter, including
    // the last one.
    Table("vrnFieldToVar", {"name", "Out", "\"Delimiter=;\""});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_->variable("Out"), "Ann;Bob;Cid;");
    // The current record is restored after the collection.
    EXPECT_EQ(Var("$RecNum"), "2"); // back where it was
    Table("vrnRecordToVar", {"Line", "Delimiter=|"});
    // Only id, name and qty are compared, because the rest of the line includes the creation time,
    // which differs from run to run.
    EXPECT_EQ(host_->variable("Line").substr(0, 8), "2|Bob|2|");

    // Into a table without a key: written back by the original values.
    Exec("vrnOpenTable", {"DB", "parts", ""});
    // The quoted value keeps the delimiter inside it, so "y|z" becomes one field. Only three
    // values are given, so c keeps its value.
    Exec("vrnVarToRecord", {"DB", "parts", "x|\"y|z\"", "Delimiter=|"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("a", "parts"), "x");
    EXPECT_EQ(Var("b", "parts"), "y|z");
    EXPECT_EQ(Var("c", "parts"), "c");
    EXPECT_EQ(Var("$State", "parts"), "Edit");
    Exec("vrnSaveEdits", {"DB", "parts"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT b FROM parts WHERE a='x'").toString(), "y|z");
    // The fourth value is not a number, but d is an integer column, so the action reports an
    // error. Cancelling then brings back the last saved values.
    Exec("vrnVarToRecord", {"DB", "parts", "p,q,r,notanumber", ""});
    EXPECT_NE(Error(), "");
    Exec("vrnCancelEdits", {"DB", "parts"});
    EXPECT_EQ(Var("a", "parts"), "x");
}

TEST_P(TableProviders, StatementResultsAndQueries) {
    // The query result gets the name "Big", which becomes the table part of its variable names. It
    // can be navigated like a table.
    Exec("vrnExecSQL", {"DB", "SELECT name FROM clients WHERE qty > 1 ORDER BY qty", "Big"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("name", "Big"), "Bob");
    EXPECT_EQ(Var("$RecCount", "Big"), "2");
    Exec("vrnNext", {"DB", "Big"});
    EXPECT_EQ(Var("name", "Big"), "Cid");

    // The parameter names the subroutine that the plug-in asks the host to run, through GoSub,
    // when the record changes.
    Table("vrnOpenTable", {"OnChange"});
    int runs = 0;
    // The callback stands in for the host's script engine. Moving the record inside it checks that
    // the subroutine is not started again while it is already running, and runs == 1 confirms
    // this.
    host_->onScript = [&](const std::string& command) {
        EXPECT_EQ(command, "GoSub \"OnChange\"");
        ++runs;
        Table("vrnNext"); // must not start the subroutine again
    };
    // The filter leaves one row, qty 3. Changing the record to it starts the subroutine once.
    Table("vrnQuery", {"qty=3"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("name"), "Cid");
    EXPECT_EQ(Var("$RecCount"), "1");
    EXPECT_EQ(runs, 1);
    host_->onScript = nullptr;
    // Removes the filter, so all three rows come back.
    Table("vrnShowAll");
    EXPECT_EQ(Var("$RecCount"), "3");
}

// Names each instance after its provider, for example All/TableProviders.DeleteCases/PostgresOdbc.
INSTANTIATE_TEST_SUITE_P(All, TableProviders, ::testing::ValuesIn(kProviders),
                         [](const ::testing::TestParamInfo<Provider>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
