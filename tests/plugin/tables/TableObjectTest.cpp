// Table objects as a publication sees them: through the test host, against an
// embedded database file made fresh for every test.
#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/host/WindowMessage.h"
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using kx::test::FakeHost;

// Makes the single QApplication on the first call and returns it on later calls. It is never
// deleted. argc and argv are static because QApplication keeps referring to them.
QApplication& App() {
    static int argc = 1;
    static char name[] = "tables_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A page object of the host: records the window messages it receives.
class PageObject : public QWidget {
public:
    std::vector<std::pair<intptr_t, intptr_t>> tableMessages;
    // Counts the connections to the page's destroyed signal, so tests can see how many handlers
    // the plug-in attached to it.
    int DestroyedHandlers() const { return receivers(SIGNAL(destroyed(QObject*))); }

protected:
    bool event(QEvent* e) override {
        // The window message arrives as a Qt event whose type is derived from the message id.
        // Returning true marks the event as handled, so QWidget never sees it.
        if (e->type() == kx::host::WindowMessageEvent::eventType(kx::host::KX_WM_TABLE_WINDOW)) {
            auto* m = static_cast<kx::host::WindowMessageEvent*>(e);
            tableMessages.emplace_back(m->wParam(), m->lParam());
            return true;
        }
        return QWidget::event(e);
    }
};

// Each test builds a fresh database file holding Clients, with three rows Ann, Bob and Cid, and a
// table Empty. The test opens the file in a FakeHost as DB; tables are opened by the tests
// themselves.
class TableObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("clients.mdb");
        kx::data::createDatabase(Jet());
        kx::data::Connection c;
        c.open(Jet());
        // Amount is the currency column used for number parsing, and Active is a BIT that is
        // exported as True or False. Photo holds pictures, and Created gets the database default
        // Now().
        c.execute("CREATE TABLE Clients (ID COUNTER PRIMARY KEY, Name TEXT(50), Amount CURRENCY, "
                  "Qty INTEGER, Active BIT, Photo LONGBINARY, Created DATETIME DEFAULT Now())");
        c.execute("INSERT INTO Clients (Name, Amount, Qty, Active) VALUES ('Ann', 10.5, 1, True)");
        c.execute("INSERT INTO Clients (Name, Amount, Qty, Active) VALUES ('Bob', 20, 2, False)");
        c.execute("INSERT INTO Clients (Name, Amount, Qty, Active) VALUES ('Cid', 30, 3, True)");
        c.execute("CREATE TABLE Empty (ID COUNTER PRIMARY KEY, Name TEXT(50))");
        c.close();
        FakeHost::Options o;
        o.unloadAtEnd = false; // the plug-in's widgets live in this process's Qt
        // The host is made only after the connection above is closed.
        host_ = std::make_unique<FakeHost>(o);
        ASSERT_TRUE(Exec("vrnOpenDatabase", {"DB", path_.toStdString()}));
        ASSERT_EQ(Error(), "");
    }
    void TearDown() override {
        // The host is destroyed first. The default locale is reset to C because some tests switch
        // it to German, and QLocale::setDefault affects the whole process.
        host_.reset();
        QLocale::setDefault(QLocale::c());
    }

    QString Jet() const { return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_; }
    bool Exec(const std::string& action, const std::vector<std::string>& params) {
        return host_->exec(action, params);
    }
    // Prefixes "DB" and "Clients" to the parameters. Table("vrnGotoRecord", {"2"}) runs
    // vrnGotoRecord with DB, Clients, "2". Returns what exec returns.
    bool Table(const std::string& action, std::vector<std::string> more = {}) {
        std::vector<std::string> params{"DB", "Clients"};
        params.insert(params.end(), more.begin(), more.end());
        return Exec(action, params);
    }
    // Var("Name") reads "DB.Clients.Name".
    std::string Var(const std::string& field) const {
        return host_->variable("DB.Clients." + field);
    }
    void SetVar(const std::string& field, const std::string& value) {
        host_->variables["DB.Clients." + field] = value;
    }
    std::string Error() const { return host_->variable("[vrnError]"); }
    // One value read straight from the database file.
    QVariant Stored(const QString& sql) {
        kx::data::Connection c;
        c.open(Jet());
        auto rs = c.openRecordSet(sql);
        return rs && rs->recordCount() > 0 ? (rs->moveFirst(), rs->value(0)) : QVariant();
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<FakeHost> host_;
};

TEST_F(TableObjectTest, OpenWritesFieldAndStatusVariables) {
    // The empty last parameter opens the table without a change subroutine.
    ASSERT_TRUE(Table("vrnOpenTable", {""}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("Name"), "Ann");
    EXPECT_EQ(Var("Qty"), "1");
    // The BIT column is exported as the text True.
    EXPECT_EQ(Var("Active"), "True");
    EXPECT_EQ(Var("$RecNum"), "1");
    EXPECT_EQ(Var("$RecCount"), "3");
    EXPECT_EQ(Var("$State"), "Browse");
    Table("vrnNext");
    EXPECT_EQ(Var("Name"), "Bob");
    EXPECT_EQ(Var("$RecNum"), "2");
    Table("vrnLast");
    Table("vrnNext"); // at the end: nothing happens, nothing is reported
    EXPECT_EQ(Var("Name"), "Cid");
    EXPECT_EQ(Error(), "");
    Table("vrnFirst");
    // On the first record vrnPrev stays put, so Name is still Ann.
    Table("vrnPrev");
    EXPECT_EQ(Var("Name"), "Ann");
    EXPECT_EQ(Var("$RecNum"), "1");
}

TEST_F(TableObjectTest, OpeningTwiceKeepsOrReplacesTheChangeSubroutine) {
    Table("vrnOpenTable", {"First"});
    Table("vrnNext");
    // The table name matches regardless of case. The second open leaves the table as it was, still
    // at record 2, and the empty name keeps "First".
    Exec("vrnOpenTable", {"DB", "CLIENTS", ""});
    EXPECT_EQ(Var("$RecNum"), "2"); // not reopened
    host_->scriptCommands.clear();
    Table("vrnNext");
    ASSERT_EQ(host_->scriptCommands.size(), 1u);
    EXPECT_EQ(host_->scriptCommands[0], "GoSub \"First\"");
    // A non-empty name given to an already open table replaces its change subroutine.
    Table("vrnOpenTable", {"Second"});
    Table("vrnFirst");
    EXPECT_EQ(host_->scriptCommands.back(), "GoSub \"Second\"");
}

TEST_F(TableObjectTest, UnknownTableIsNotOpened) {
    Exec("vrnOpenTable", {"DB", "Nowhere", ""});
    EXPECT_EQ(Error(), "The table Nowhere could not be opened.");
    Exec("vrnNext", {"DB", "Nowhere"});
    EXPECT_EQ(Error(), "The table Nowhere is not open.");
}

// Record numbers are clamped to the table. 0, negative and non-numeric values give record 1, and a
// value above the count gives the last: "99" with three rows lands on 3.
TEST_F(TableObjectTest, GotoRecordClampsToTheTable) {
    Table("vrnOpenTable", {""});
    const std::pair<const char*, const char*> cases[] = {
        {"0", "1"}, {"-5", "1"}, {"abc", "1"}, {"2", "2"}, {"99", "3"}};
    for (auto [param, recNum] : cases) {
        Table("vrnGotoRecord", {param});
        EXPECT_EQ(Var("$RecNum"), recNum) << param;
    }
}

// AutoEdit is on after opening. Then a changed variable is written to the current record before a
// move. With AutoEdit off, the change is overwritten when the next record is exported; only
// vrnSaveEdits writes it.
TEST_F(TableObjectTest, ChangedVariablesAreWrittenBackOnMoveOnlyWithAutoEdit) {
    Table("vrnOpenTable", {""});
    SetVar("Name", "Anna");
    Table("vrnNext");
    EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID=1").toString(), "Anna");
    EXPECT_EQ(Var("Name"), "Bob");

    Table("vrnSetAutoEdit", {"No"});
    SetVar("Name", "Bobby");
    Table("vrnNext");
    Table("vrnPrev");
    EXPECT_EQ(Var("Name"), "Bob"); // the change was lost at the next export
    EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID=2").toString(), "Bob");
    // An explicit save still writes back with AutoEdit off.
    SetVar("Name", "Robert");
    Table("vrnSaveEdits");
    EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID=2").toString(), "Robert");
}

// Text variables are compared with the text they were given: blanks the
// export cut off and letters outside ASCII are no change; an edited letter
// outside ASCII is.
TEST_F(TableObjectTest, TextWriteBackSeesOnlyRealChanges) {
    {
        // Row 1 gets trailing blanks and row 2 a letter outside ASCII. Both are written directly
        // to the file before the table is opened.
        kx::data::Connection c;
        c.open(Jet());
        c.execute("UPDATE Clients SET Name = 'Ann   ' WHERE ID = 1");
        c.execute(QString::fromUtf8("UPDATE Clients SET Name = 'Zo\u00eb' WHERE ID = 2"));
    }
    Table("vrnOpenTable", {""});
    // The exported text has its trailing blanks cut: "Ann   " becomes "Ann".
    EXPECT_EQ(Var("Name"), "Ann");
    Table("vrnNext"); // nothing changed: row 1 keeps its blanks
    EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID=1").toString(), "Ann   ");
    // Variables hold UTF-8, so the letter is two bytes long.
    EXPECT_EQ(Var("Name"), "Zo\xc3\xab");
    Table("vrnPrev");
    EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID=2").toString(),
              QString::fromUtf8("Zo\u00eb"));
    Table("vrnNext");
    // A different accented letter is a real change, and the next move stores it.
    SetVar("Name", "Zo\xc3\xa9");
    Table("vrnNext");
    EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID=2").toString(),
              QString::fromUtf8("Zo\u00e9"));
}

// A new record filled in only through its variables must survive whatever
// moves the record pointer next.
TEST_F(TableObjectTest, NewRecordFilledThroughVariablesIsStoredByTheNextMove) {
    // Each entry is an action followed by its extra parameters. vrnAddRecord itself is also a move
    // away from the pending new record.
    const std::vector<std::vector<std::string>> moves = {
        {"vrnNext"},      {"vrnPrev"}, {"vrnFirst"}, {"vrnLast"}, {"vrnGotoRecord", "1"},
        {"vrnAddRecord"},
    };
    Table("vrnOpenTable", {""});
    // The expected row count: the three rows from SetUp, plus one for each entry.
    int count = 3;
    for (const std::vector<std::string>& move : moves) {
        SCOPED_TRACE(move[0]);
        Table("vrnAddRecord");
        ASSERT_EQ(Var("$State"), "Insert");
        const std::string name = "New " + move[0];
        SetVar("Name", name);
        Table(move[0], std::vector<std::string>(move.begin() + 1, move.end()));
        EXPECT_EQ(Error(), "");
        // Exactly one row with that name shows the record was stored once, not twice.
        EXPECT_EQ(Stored(QString("SELECT COUNT(*) FROM Clients WHERE Name='%1'")
                             .arg(QString::fromStdString(name)))
                      .toInt(),
                  1);
        EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients").toInt(), ++count);
        // With vrnAddRecord as the move, a second new record is now pending. It is cancelled, so
        // the next round starts from browse.
        if (move[0] == "vrnAddRecord") {
            Table("vrnCancelEdits");
        }
    }
    // A new record left blank is still dropped, not stored empty.
    Table("vrnAddRecord");
    // Only an empty Name is set, and leaving the record does not add a row.
    SetVar("Name", "");
    Table("vrnFirst");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients").toInt(), count);
}

// A record added and left untouched holds only defaults (the Now() of
// Created); no commit may store it, and none reports the refusal.
TEST_F(TableObjectTest, UntouchedNewRecordIsNotStoredByAnyCommit) {
    // Each entry is an action that commits pending edits, with its extra parameters after DB and
    // Clients.
    const std::vector<std::pair<std::string, std::vector<std::string>>> commits = {
        {"vrnSaveEdits", {}},
        {"vrnSum", {"Qty", "Total"}},
        {"vrnFind", {"Name", "Bob", ""}},
        {"vrnRefresh", {}},
        {"vrnCloseTable", {}},
        {"vrnPreviewReport", {}}, // commits every table before it reads its file
    };
    for (const auto& [action, more] : commits) {
        SCOPED_TRACE(action);
        Table("vrnOpenTable", {""});
        Table("vrnAddRecord");
        ASSERT_EQ(Var("$State"), "Insert");
        if (action == "vrnPreviewReport") {
            // The report file does not exist. Only the absence of the text "Empty row" in the
            // error is checked, not that the error is empty.
            Exec(action, {"DB", dir_.filePath("none.dbr").toStdString(), ""});
            EXPECT_EQ(Error().find("Empty row"), std::string::npos);
        } else {
            EXPECT_TRUE(Table(action, more));
            EXPECT_EQ(Error(), "");
            // No message reached the host, so the refusal to store the record was silent.
            EXPECT_TRUE(host_->messages.empty());
        }
        EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients").toInt(), 3);
        // Closing is itself one of the commits, so the count is checked again after it.
        Table("vrnCloseTable");
        EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients").toInt(), 3);
        host_->messages.clear();
    }
    // One value typed is enough to store the record with its defaults.
    Table("vrnOpenTable", {""});
    Table("vrnAddRecord");
    SetVar("Qty", "9");
    Table("vrnSaveEdits");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients WHERE Qty=9 AND Created IS NOT NULL").toInt(),
              1);
}

// In the German locale ',' is the decimal separator. Only digits, the sign and that separator are
// kept: "1.234,50 EUR" becomes "1234,50", which is 1234.5, and "+7 pcs" becomes 7.
TEST_F(TableObjectTest, NumberVariablesKeepOnlyDigitsSignAndDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Table("vrnOpenTable", {""});
    SetVar("Amount", "1.234,50 EUR");
    SetVar("Qty", "+7 pcs");
    Table("vrnSaveEdits");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients WHERE ID=1 AND Amount=1234.5").toInt(), 1);
    EXPECT_EQ(Stored("SELECT Qty FROM Clients WHERE ID=1").toInt(), 7);
}

// An empty Qty and a non-numeric Amount leave those fields unchanged, while Name is still written.
// Amount keeps its 10.5.
TEST_F(TableObjectTest, BadValueLeavesItsFieldAndWritesTheOthers) {
    Table("vrnOpenTable", {""});
    SetVar("Qty", "");
    SetVar("Amount", "abc");
    SetVar("Name", "Annie");
    Table("vrnSaveEdits");
    EXPECT_EQ(Stored("SELECT Name FROM Clients WHERE ID=1").toString(), "Annie");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients WHERE ID=1 AND Amount=10.5").toInt(), 1);
}

TEST_F(TableObjectTest, AddRecordSaveFillsDefaultsAndStatus) {
    Table("vrnOpenTable", {""});
    Table("vrnAddRecord");
    EXPECT_EQ(Var("$State"), "Insert");
    EXPECT_EQ(Var("Name"), "");
    EXPECT_NE(Var("Created"), ""); // the database default Now(), evaluated by the database
    SetVar("Name", "Dan");
    SetVar("Qty", "4");
    Table("vrnSaveEdits");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("$State"), "Browse");
    EXPECT_EQ(Var("$RecCount"), "4");
    // ID is a counter, and three rows already exist, so the new key is 4.
    EXPECT_EQ(Var("ID"), "4"); // the generated key comes back
    EXPECT_EQ(Stored("SELECT Qty FROM Clients WHERE Name='Dan'").toInt(), 4);
    EXPECT_FALSE(Stored("SELECT Created FROM Clients WHERE Name='Dan'").isNull());
}

// An empty table reports record 0 of 0. A save whose variables are all empty adds no row. One
// non-empty variable creates the first record.
TEST_F(TableObjectTest, EmptyTableGetsARecordOnlyFromANonEmptyVariable) {
    Exec("vrnOpenTable", {"DB", "Empty", ""});
    EXPECT_EQ(host_->variable("DB.Empty.$RecNum"), "0");
    EXPECT_EQ(host_->variable("DB.Empty.$RecCount"), "0");
    EXPECT_EQ(host_->variable("DB.Empty.$State"), "Browse");
    host_->variables["DB.Empty.Name"] = "";
    Exec("vrnSaveEdits", {"DB", "Empty"});
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Empty").toInt(), 0);
    host_->variables["DB.Empty.Name"] = "first";
    Exec("vrnSaveEdits", {"DB", "Empty"});
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Empty").toInt(), 1);
    EXPECT_EQ(host_->variable("DB.Empty.$RecCount"), "1");
}

TEST_F(TableObjectTest, DeleteRecordCases) {
    Table("vrnOpenTable", {""});
    Table("vrnNext");
    Table("vrnDeleteRecord"); // in the middle: the next record takes its place
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("$RecCount"), "2");
    EXPECT_EQ(Var("Name"), "Cid");
    Table("vrnLast");
    // After the first delete the rows are Ann and Cid. vrnLast goes to Cid, and deleting it leaves
    // Ann as record 1.
    Table("vrnDeleteRecord"); // the last: the new last is current
    EXPECT_EQ(Var("Name"), "Ann");
    EXPECT_EQ(Var("$RecNum"), "1");
    Table("vrnAddRecord");
    Table("vrnDeleteRecord"); // an unsaved record is only discarded
    EXPECT_EQ(Var("$RecCount"), "1");
    // The discarded record never reached the file, so one row remains.
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients").toInt(), 1);
    Table("vrnDeleteRecord");
    EXPECT_EQ(Var("$RecCount"), "0");
    EXPECT_EQ(Var("Name"), "");
    Table("vrnDeleteRecord"); // on an empty table: nothing, no error
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients").toInt(), 0);
}

TEST_F(TableObjectTest, CancelDiscardsTheNewRecord) {
    Table("vrnOpenTable", {""});
    Table("vrnAddRecord");
    SetVar("Name", "Never");
    Table("vrnCancelEdits");
    EXPECT_EQ(Var("$State"), "Browse");
    EXPECT_EQ(Var("Name"), "Ann");
    Table("vrnNext");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients").toInt(), 3);
}

// vrnDeleteAll removes every row of Clients. Empty first gets one row through a saved variable;
// vrnEmptyTable then removes it and clears the table's variables.
TEST_F(TableObjectTest, DeleteAllAndEmptyTable) {
    Table("vrnOpenTable", {""});
    Table("vrnDeleteAll");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Clients").toInt(), 0);
    EXPECT_EQ(Var("$RecCount"), "0");
    Exec("vrnOpenTable", {"DB", "Empty", ""});
    host_->variables["DB.Empty.Name"] = "x";
    Exec("vrnSaveEdits", {"DB", "Empty"});
    Exec("vrnEmptyTable", {"DB", "Empty"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM Empty").toInt(), 0);
    EXPECT_EQ(host_->variable("DB.Empty.Name"), "");
}

// The hook runs inside the script processor and moves again. The subroutine runs only for the
// outer move: two moves from record 1 end on record 3 with one run.
TEST_F(TableObjectTest, ChangeSubroutineRunsOnceAndNeverInsideItself) {
    Table("vrnOpenTable", {"OnChange"});
    int runs = 0;
    host_->onScript = [&](const std::string& command) {
        EXPECT_EQ(command, "GoSub \"OnChange\"");
        ++runs;
        Table("vrnNext"); // moves again; must not start the subroutine again
    };
    Table("vrnNext");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Var("$RecNum"), "3");
}

// Words holds a, b, b, NULL, c and C, and the field is asked for as "w". By default each value is
// followed by ',', and NULL gives an empty item. NoDuplicates drops the second b but keeps both c
// and C. SkipBlanks drops the NULL. The ';' delimiter is quoted because ';' also separates the
// options.
TEST_F(TableObjectTest, FieldToVarOptions) {
    kx::data::Connection c;
    c.open(Jet());
    c.execute("CREATE TABLE Words (W TEXT(10))");
    for (const char* w : {"'a'", "'b'", "'b'", "NULL", "'c'", "'C'"}) {
        c.execute(QString("INSERT INTO Words (W) VALUES (%1)").arg(w));
    }
    c.close();
    Exec("vrnOpenTable", {"DB", "Words", ""});
    const std::pair<const char*, const char*> cases[] = {
        {"", "a,b,b,,c,C,"},
        {"\"Delimiter=;\";NoDuplicates=Yes", "a;b;;c;"},
        {"\"Delimiter=;\";NoDuplicates=Yes;SkipBlanks=Yes", "a;b;c;"},
        {"Delimiter=\r\n;SkipBlanks=1", "a\r\nb\r\nb\r\nc\r\nC\r\n"},
    };
    for (auto [options, expected] : cases) {
        Exec("vrnFieldToVar", {"DB", "Words", "w", "Out", options});
        EXPECT_EQ(host_->variable("Out"), expected) << options;
    }
    // Collecting the column walks the records, but the position is put back afterwards.
    EXPECT_EQ(host_->variable("DB.Words.$RecNum"), "1"); // back where it was
    host_->variables["Out"] = "old";
    // An unknown field sets the error and empties the output variable, replacing its old value.
    Exec("vrnFieldToVar", {"DB", "Words", "Nope", "Out", ""});
    EXPECT_EQ(Error(), "Invalid field name.");
    EXPECT_EQ(host_->variable("Out"), "");
}

// The default delimiter is a comma. A value holding the delimiter or quotes is put in quotes, with
// inner quotes doubled. Amount is written as 10.50 and Active as True. ForceQuotes quotes every
// value.
TEST_F(TableObjectTest, RecordToVarQuotesWhereNeeded) {
    Table("vrnOpenTable", {""});
    SetVar("Name", "Ann, \"the\" first");
    Table("vrnSaveEdits");
    Table("vrnRecordToVar", {"Line", ""});
    const std::string prefix = "1,\"Ann, \"\"the\"\" first\",10.50,1,True,";
    EXPECT_EQ(host_->variable("Line").substr(0, prefix.size()), prefix);
    Table("vrnRecordToVar", {"Line", "Delimiter=|;ForceQuotes=Yes"});
    EXPECT_EQ(host_->variable("Line").substr(0, 8), "\"1\"|\"Ann");
}

// The delimiter " | " must match whole, blanks included. The '|' right after the closing quote
// lacks the leading blank, so the text gives only two items and C keeps c.
TEST_F(TableObjectTest, VarToRecordSplitsAtTheWholeDelimiterOutsideQuotes) {
    kx::data::Connection c;
    c.open(Jet());
    c.execute("CREATE TABLE Parts (A TEXT(20), B TEXT(20), C TEXT(20), D INTEGER)");
    c.execute("INSERT INTO Parts (A, B, C, D) VALUES ('a', 'b', 'c', 4)");
    c.close();
    Exec("vrnOpenTable", {"DB", "Parts", ""});
    Exec("vrnVarToRecord", {"DB", "Parts", "x | \"y | z\"| w ", "Delimiter= | "});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_->variable("DB.Parts.A"), "x");
    EXPECT_EQ(host_->variable("DB.Parts.B"), "y | z"); // no split inside quotes
    EXPECT_EQ(host_->variable("DB.Parts.C"), "c");     // fewer items: left alone
    // The values are put into the record, which is left in edit state until a post.
    EXPECT_EQ(host_->variable("DB.Parts.$State"), "Edit");
    Exec("vrnNext", {"DB", "Parts"}); // the pending edit is posted by the move
    EXPECT_EQ(Stored("SELECT A FROM Parts").toString(), "x");
    // A value the field cannot take ends the action; earlier fields keep theirs.
    Exec("vrnVarToRecord", {"DB", "Parts", "p,q,r,notanumber", ""});
    EXPECT_NE(Error(), "");
    EXPECT_EQ(host_->variable("DB.Parts.$State"), "Edit");
    Exec("vrnCancelEdits", {"DB", "Parts"});
    // After the cancel, A shows the stored "x" again.
    EXPECT_EQ(host_->variable("DB.Parts.A"), "x");
}

// Setting a picture column's variable to a file name stores that file's bytes with a tag appended.
// The variable then holds the name of a temporary file holding the blob without the tag. The
// temporary file changes with the record and is removed on emptying or on close.
TEST_F(TableObjectTest, PictureVariablesUseTemporaryFilesWithTheFileTag) {
    const QString png = dir_.filePath("dot.png");
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));
    QFile in(png);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray content = in.readAll();

    Table("vrnOpenTable", {""});
    EXPECT_EQ(Var("Photo"), "");
    SetVar("Photo", png.toStdString());
    Table("vrnSaveEdits");
    EXPECT_EQ(Error(), "");
    const QByteArray stored = Stored("SELECT Photo FROM Clients WHERE ID=1").toByteArray();
    EXPECT_TRUE(stored.startsWith(content));
    // The stored blob is the file's bytes followed by a fixed 13-byte tag, which the export below
    // reads the extension from.
    EXPECT_TRUE(stored.endsWith(QByteArray("\x02"
                                           "DR\x03\x04KXDB\x03png",
                                           13)));
    // The variable now names a new temporary file with the same extension, not the source file.
    const QString temp = QString::fromStdString(Var("Photo"));
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_NE(temp, png);
    EXPECT_TRUE(temp.endsWith(".png"));
    QFile tf(temp);
    ASSERT_TRUE(tf.open(QIODevice::ReadOnly));
    EXPECT_EQ(tf.readAll(), content); // without the tag
    // Neither the group nor others may read the temporary file.
    EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // In a folder of this process's own inside the temporary folder, closed to others.
    const QFileInfo folder(QFileInfo(temp).absolutePath());
    // The folder holding the file sits directly in the system temporary folder.
    EXPECT_EQ(folder.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(folder.permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther |
                                      QFile::ExeGroup | QFile::WriteOther | QFile::WriteGroup),
              0);

    // The same name again changes nothing; moving replaces the file.
    Table("vrnSaveEdits");
    // Saving while the variable still names the temporary file stores nothing new and keeps the
    // same file.
    EXPECT_EQ(Var("Photo"), temp.toStdString());
    Table("vrnNext");
    // The move deletes the previous record's temporary file. Bob has no picture, so his variable
    // is empty.
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_EQ(Var("Photo"), "");
    // Coming back to Ann exports a fresh temporary file.
    Table("vrnPrev");
    const QString again = QString::fromStdString(Var("Photo"));
    EXPECT_TRUE(QFile::exists(again));

    // Export: ".*" takes the extension from the tag.
    Table("vrnExportBlob", {"Photo", dir_.filePath("out.*").toStdString()});
    EXPECT_EQ(Error(), "");
    QFile out(dir_.filePath("out.png"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), content);

    // The empty text empties the field.
    SetVar("Photo", "");
    Table("vrnSaveEdits");
    EXPECT_TRUE(Stored("SELECT Photo FROM Clients WHERE ID=1").isNull());
    // Emptying the field also deletes its temporary file.
    EXPECT_FALSE(QFile::exists(again));

    // Closing the table deletes its temporary files.
    SetVar("Photo", png.toStdString());
    Table("vrnSaveEdits");
    const QString last = QString::fromStdString(Var("Photo"));
    ASSERT_TRUE(QFile::exists(last));
    Table("vrnCloseTable");
    EXPECT_FALSE(QFile::exists(last));
    EXPECT_EQ(Var("Photo"), "");
    EXPECT_EQ(Var("$RecNum"), "");
}

// Each case runs on Ann, whose Photo is still empty. The error text differs for a missing file
// name, an unknown field, a non-blob field and an empty blob.
TEST_F(TableObjectTest, ExportBlobChecks) {
    Table("vrnOpenTable", {""});
    const std::string file = dir_.filePath("x.bin").toStdString();
    struct Case {
        std::vector<std::string> params;
        const char* error;
    } cases[] = {
        {{"Photo", ""}, "Invalid field name."},
        {{"Nope", file}, "Invalid field name. (Nope)"},
        {{"Name", file}, "Field Name is not a blob field."},
        {{"Photo", file}, "Blob field is empty."},
    };
    for (const Case& c : cases) {
        Table("vrnExportBlob", c.params);
        EXPECT_EQ(Error(), c.error);
    }
    Exec("vrnOpenTable", {"DB", "Empty", ""});
    Exec("vrnExportBlob", {"DB", "Empty", "Name", file});
    EXPECT_EQ(Error(), "Table is empty.");
}

TEST_F(TableObjectTest, ExportBlobDetectsTypeWithoutTag) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString png = dir_.filePath("g.png");
    ASSERT_TRUE(image.save(png));
    QFile in(png);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    kx::data::Connection c;
    c.open(Jet());
    // The X'..' literal stores the picture's raw bytes without a tag. The export below must still
    // recognise it as PNG, and it writes the extension in capitals, plain.PNG.
    c.execute("UPDATE Clients SET Photo = X'" + in.readAll().toHex() + "' WHERE ID=2");
    c.close();
    Table("vrnOpenTable", {""});
    Table("vrnNext");
    Table("vrnExportBlob", {"Photo", dir_.filePath("plain.*").toStdString()});
    EXPECT_EQ(Error(), "");
    EXPECT_TRUE(QFile::exists(dir_.filePath("plain.PNG")));
}

TEST_F(TableObjectTest, ShowAndHideGridInPageObjects) {
    PageObject x, y;
    x.resize(400, 300);
    y.resize(200, 100);
    x.show();
    y.show();
    // The host maps object names to native window ids given as decimal strings.
    host_->objectWindows["X"] = std::to_string(x.winId());
    host_->objectWindows["Y"] = std::to_string(y.winId());
    Table("vrnOpenTable", {""});
    // Empty is opened so that a second table of the same database can go into X.
    Exec("vrnOpenTable", {"DB", "Empty", ""});

    Table("vrnShowGrid", {"X"});
    EXPECT_EQ(Error(), "");
    // The table window must be the page's only child, sized to fill the page, 400 by 300.
    ASSERT_EQ(x.children().size(), 1u);
    auto* window = qobject_cast<QWidget*>(x.children()[0]);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 400, 300));
    EXPECT_TRUE(window->isVisible());

    // Another table of the database into the same object hides the first.
    Exec("vrnShowGrid", {"DB", "Empty", "X"});
    // Showing another table in the same object sends X one message with wParam and lParam both 0,
    // and hides the first window.
    ASSERT_EQ(x.tableMessages.size(), 1u);
    EXPECT_EQ(x.tableMessages[0], std::make_pair(intptr_t(0), intptr_t(0)));
    EXPECT_FALSE(window->isVisible());

    Exec("vrnHideGrid", {"DB", "Empty"});
    // HideGrid sends a second message to the object it remembered.
    EXPECT_EQ(x.tableMessages.size(), 2u);
    Exec("vrnHideGrid", {"DB", "Empty"}); // nothing remembered: no message
    EXPECT_EQ(x.tableMessages.size(), 2u);

    Table("vrnShowGrid", {"Nope"});
    EXPECT_EQ(Error(), "An object named Nope does not exist.");
}

// Moving a table window in and out of a page widget many times leaves one
// handler on its destruction while the window is there, none after.
TEST_F(TableObjectTest, MovesInAndOutOfAPageLeaveOneHandler) {
    PageObject x;
    x.show();
    // The count before any table uses the page.
    const int handlers = x.DestroyedHandlers();
    host_->objectWindows["X"] = std::to_string(x.winId());
    Table("vrnOpenTable", {""});
    Table("vrnShowGrid", {"X"});
    // Each round hides the grid and then shows it twice in a row. The repeated show into the same
    // page must not add a second handler.
    for (int i = 0; i < 3; ++i) {
        Table("vrnHideGrid");
        Table("vrnShowGrid", {"X"});
        Table("vrnShowGrid", {"X"});
    }
    EXPECT_EQ(x.DestroyedHandlers(), handlers + 1);
    Table("vrnHideGrid");
    EXPECT_EQ(x.DestroyedHandlers(), handlers);
}

// Each move into a foreign page window and out again leaves no wrapper of
// that window behind.
TEST_F(TableObjectTest, MovesThroughForeignPagesLeaveNoWrappers) {
    QWindow foreign; // a native window no widget of this process owns
    foreign.resize(300, 200);
    foreign.show();
    // A null result from fromWinId means this platform has no foreign windows. The wrapper made
    // for this check is deleted at once by the unique_ptr.
    if (!std::unique_ptr<QWindow>(QWindow::fromWinId(foreign.winId()))) {
        GTEST_SKIP() << "this platform has no foreign windows";
    }
    PageObject x;
    x.show();
    host_->objectWindows["X"] = std::to_string(x.winId());
    host_->objectWindows["F"] = std::to_string(foreign.winId());
    Table("vrnOpenTable", {""});
    Table("vrnShowGrid", {"F"});
    ASSERT_EQ(Error(), "");
    Table("vrnHideGrid");
    // The baseline is taken after one show and hide, so anything made once at first use is already
    // counted.
    const qsizetype windows = QGuiApplication::allWindows().size();
    for (int i = 0; i < 3; ++i) {
        Table("vrnShowGrid", {"F"});
        Table("vrnShowGrid", {"X"});
        Table("vrnShowGrid", {"F"});
        Table("vrnHideGrid");
    }
    EXPECT_EQ(Error(), "");
    // An unchanged window count means each move into the foreign window released its wrapper.
    EXPECT_EQ(QGuiApplication::allWindows().size(), windows);
}

// A table closed while its grid is shown in a page, by itself or with its
// database, leaves nothing behind that the next pass of the event loop trips on.
// Still crashes in Qt's window activation on that pass; kept as the
// reproduction until fixed (run with --gtest_also_run_disabled_tests).
TEST_F(TableObjectTest, ClosingAShownGridLeavesTheEventLoopSound) {
    PageObject page;
    page.resize(400, 300);
    page.show();
    host_->objectWindows["Page"] = std::to_string(page.winId());
    const std::vector<std::vector<std::string>> closes = {{"vrnCloseTable", "DB", "Clients"},
                                                          {"vrnCloseDatabase", "DB"}};
    for (const auto& close : closes) {
        SCOPED_TRACE(close[0]);
        Table("vrnOpenTable", {""});
        Table("vrnShowGrid", {"Page"});
        ASSERT_EQ(Error(), "");
        // The entries after the action name are passed as its parameters.
        Exec(close[0], {close.begin() + 1, close.end()});
        EXPECT_EQ(Error(), "");
        // One pass of the event loop after each close.
        QApplication::processEvents();
    }
}

// A query matching no row writes 0 for record and count, empties the fields, and runs the change
// subroutine once. vrnShowAll brings back all three rows, positioned on Ann.
TEST_F(TableObjectTest, EmptyStatementResultWritesZerosAndRunsTheChangeSubroutine) {
    Table("vrnOpenTable", {"OnChange"});
    host_->scriptCommands.clear();
    Table("vrnQuery", {"Name='nobody'"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("$RecNum"), "0");
    EXPECT_EQ(Var("$RecCount"), "0");
    EXPECT_EQ(Var("Name"), "");
    EXPECT_EQ(host_->scriptCommands.size(), 1u);
    Table("vrnShowAll");
    EXPECT_EQ(Var("$RecCount"), "3");
    EXPECT_EQ(Var("Name"), "Ann");
}

// The error subroutine closes the table, or the database, whose save just
// failed; the save still runs below the subroutine and must leave the closed
// table alone.
TEST_F(TableObjectTest, ErrorSubroutineClosesTheTableWhoseSaveFailed) {
    {
        kx::data::Connection c;
        c.open(Jet());
        c.execute("CREATE TABLE Req (ID COUNTER PRIMARY KEY, Name TEXT(50) NOT NULL, "
                  "Qty INTEGER)");
        c.execute("INSERT INTO Req (Name) VALUES ('kept')");
    }
    // Tells the host that the publication has Varnel_OnError, which the failed save then runs by
    // GoSub.
    host_->subroutines = std::vector<std::string>{"Varnel_OnError"};
    for (const bool wholeDatabase : {false, true}) {
        SCOPED_TRACE(wholeDatabase ? "database closed" : "table closed");
        if (wholeDatabase) {
            ASSERT_TRUE(Exec("vrnOpenDatabase", {"DB", path_.toStdString()}));
        }
        ASSERT_TRUE(Exec("vrnOpenTable", {"DB", "Req", ""}));
        ASSERT_EQ(host_->variable("DB.Req.Name"), "kept");
        int handled = 0;
        host_->onScript = [&](const std::string& command) {
            // Only the first error runs the close; any later GoSub is counted and ignored. handled
            // being 1 afterwards shows that the closed table raised no second error.
            if (command != "GoSub \"Varnel_OnError\"" || handled++ > 0) {
                return;
            }
            if (wholeDatabase) {
                host_->exec("vrnCloseDatabase", {"DB"});
            } else {
                host_->exec("vrnCloseTable", {"DB", "Req"});
            }
        };
        // A new record without the required name: its save fails.
        ASSERT_TRUE(Exec("vrnAddRecord", {"DB", "Req"}));
        host_->variables["DB.Req.Qty"] = "5";
        Exec("vrnSaveEdits", {"DB", "Req"});
        host_->onScript = nullptr;
        EXPECT_EQ(handled, 1);
        // The closed table's variables are cleared and were not written again when the save
        // unwound.
        EXPECT_EQ(host_->variable("DB.Req.$RecNum"), "");
        EXPECT_EQ(host_->variable("DB.Req.$State"), "");
        EXPECT_EQ(host_->variable("DB.Req.Name"), "");
        // Closed for good: the table (or database) is gone for later actions.
        ASSERT_TRUE(Exec("vrnNext", {"DB", "Req"}));
        EXPECT_EQ(Error(),
                  wholeDatabase ? "Invalid database ID: DB" : "The table Req is not open.");
    }
}

} // namespace
