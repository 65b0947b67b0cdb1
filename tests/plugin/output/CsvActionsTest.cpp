// CSV export and import through the test host: file contents, options, round
// trips, and bad input that must neither lose rows nor half-write files.
#include "tests/plugin/output/OutputHostFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <cstdlib>

// Values in failure messages as text, not as arrays of QChar.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using kx::test::OutputHostTest;

using Values = std::vector<std::pair<QString, QString>>;

// Each helper reads and writes the database file through its own kx::data::Connection, beside the
// plug-in, so the checks see the values actually stored and not what a table window shows.
class CsvActionsTest : public OutputHostTest {
protected:
    // Clients holds just these Name and Notes values (NULL for a null
    // string), re-read by its table window.
    void SetClients(const Values& rows) {
        // The rows are written behind the plug-in's back, which is why the Clients table window is
        // told to refresh at the end.
        kx::data::Connection c;
        c.open(Jet());
        c.execute(QStringLiteral("DELETE FROM Clients"));
        // A null QString becomes SQL NULL. Any other text is quoted with its single quotes
        // doubled, so O'Hara becomes 'O''Hara'.
        const auto literal = [](const QString& v) {
            if (v.isNull()) {
                return QStringLiteral("NULL");
            }
            QString quoted = v;
            return "'" + quoted.replace("'", "''") + "'";
        };
        for (const auto& [name, notes] : rows) {
            c.execute(QStringLiteral("INSERT INTO Clients (Name, Notes) VALUES (%1, %2)")
                          .arg(literal(name), literal(notes)));
        }
        c.close();
        // vrnRefresh makes the open Clients window re-read the rows just written, so exports that
        // follow see them.
        ASSERT_TRUE(Table("Clients", "vrnRefresh"));
        ASSERT_EQ(Error(), "");
    }
    // Copy emptied, then the file imported into it with the options.
    void ImportIntoCopy(const std::string& file, const std::string& options) {
        // Copy is opened and emptied without checking either result. Only the import's call is
        // asserted, and its own error is left for the caller to read through Error().
        Table("Copy", "vrnOpenTable", {""});
        Table("Copy", "vrnEmptyTable");
        ASSERT_TRUE(Table("Copy", "vrnImportFromCSV", {file, options}));
    }
    // The values through Clients, an export with the options and an import
    // into Copy.
    Values RoundTrip(const Values& values, const std::string& options) {
        // Clients is overwritten with the values, so any later check on Clients in the same test
        // sees these rows and not the fixture's.
        SetClients(values);
        const std::string file = Path("trip.csv");
        // The header is written on export and matched by name on import, so columns meet by name
        // and not by position. An empty options string only adds an empty entry before the
        // semicolon.
        EXPECT_TRUE(Table("Clients", "vrnExportToCSV", {file, options + ";IncludeFieldNames=1"}));
        EXPECT_EQ(Error(), "");
        ImportIntoCopy(file, options + ";ContainsFieldNames=1;MatchFieldNames=1");
        EXPECT_EQ(Error(), "");
        return CopiedValues();
    }
    // Name and Notes of every Copy row in order, exactly as stored.
    Values CopiedValues() {
        kx::data::Connection c;
        c.open(Jet());
        // Copy's IDs are generated as records arrive, so ORDER BY ID gives the order of the
        // import.
        auto rs = c.openRecordSet(QStringLiteral("SELECT Name, Notes FROM Copy ORDER BY ID"));
        Values rows;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            // A NULL column reads back as a null QString. Because QString equality treats null and
            // empty alike, these comparisons do not tell NULL from empty text.
            rows.emplace_back(rs->value(0).toString(), rs->value(1).toString());
        }
        return rows;
    }
};

// The expected exported lines of the three Clients rows, each ending in CR LF. A value holding the
// delimiter, a quote or a line break is quoted with its inner quotes doubled. Characters such as <
// & and non-ASCII text go out bare, and Cid's empty Notes leaves nothing between two commas.
const QByteArray kAnn = "1,Ann,10.5,1,True,\"line1\r\nline2\",Oslo\r\n";
const QByteArray kBob = "2,\"Bob, Jr.\",20,2,False,\"say \"\"hi\"\"\",Bergen\r\n";
const QByteArray kCid = "3,<Cid & Co>,30,3,True,,Ωslo\r\n";

TEST_F(CsvActionsTest, ExportWritesRowsAsOptionsSay) {
    struct Case {
        const char* options;
        QByteArray expected;
    };
    // Option values accept True, Yes and 1 alike, and blanks around a value such as " current "
    // are ignored. Range=Current writes only the row the table stands on, here the first. With
    // "||" as delimiter, "Bob, Jr." needs no quotes because a comma is no longer special, while
    // the line break still forces them.
    const Case cases[] = {
        {"", kAnn + kBob + kCid},
        {"IncludeFieldNames=True",
         "ID,Name,Amount,Qty,Active,Notes,\"Home Town\"\r\n" + kAnn + kBob + kCid},
        // Every name quoted once, the spaced one too; every value quoted.
        {"IncludeFieldNames=Yes;ForceQuotes=1;Range=Current",
         "\"ID\",\"Name\",\"Amount\",\"Qty\",\"Active\",\"Notes\",\"Home Town\"\r\n"
         "\"1\",\"Ann\",\"10.5\",\"1\",\"True\",\"line1\r\nline2\",\"Oslo\"\r\n"},
        {"Range= current ;Delimiter=\t", "1\tAnn\t10.5\t1\tTrue\t\"line1\r\nline2\"\tOslo\r\n"},
        {"Delimiter=||", "1||Ann||10.5||1||True||\"line1\r\nline2\"||Oslo\r\n"
                         "2||Bob, Jr.||20||2||False||\"say \"\"hi\"\"\"||Bergen\r\n"
                         "3||<Cid & Co>||30||3||True||||Ωslo\r\n"},
    };
    for (const Case& c : cases) {
        // Every case writes the same file without Append, so each one sees only its own output.
        const std::string file = Path("out.csv");
        ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, c.options}));
        EXPECT_EQ(Error(), "") << c.options;
        EXPECT_EQ(Read(file), c.expected) << c.options;
    }
}

TEST_F(CsvActionsTest, ExportKeepsThePositionAndAppendsAfterALineBreak) {
    // vrnNext moves Clients to Bob, the second row, and that is the row Range=Current exports.
    Table("Clients", "vrnNext");
    const std::string file = Path("append.csv");
    // The file is left without a final line end, so the export must add CR LF before its rows, or
    // kBob would join "first line".
    Write(file, "first line");
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "Append=True;Range=Current"}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Read(file), "first line\r\n" + kBob);
    // A file that already ends with CR LF gets no empty line.
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "Append=True"}));
    // The second append has no Range, so all three rows follow kBob, with no blank line between
    // them.
    EXPECT_EQ(Read(file), "first line\r\n" + kBob + kAnn + kBob + kCid);
    // Even after writing every row, the export leaves the table on Bob, where it started.
    EXPECT_EQ(host_->variable("DB.Clients.$RecNum"), "2");
    EXPECT_EQ(host_->variable("DB.Clients.Name"), "Bob, Jr.");
    // Without Append the file is replaced.
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "Append=No;Range=Current"}));
    // Append=No replaces the file's whole content with the single current row.
    EXPECT_EQ(Read(file), kBob);
}

TEST_F(CsvActionsTest, FailedExportLeavesNoFileBehind) {
    // A folder stands where the file should go: the export fails, reports
    // it, and leaves nothing else in the folder.
    const std::string target = Path("taken");
    // A folder with the target's name makes the export's file creation fail.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    // Table only reports that the action ran. The export's failure shows in Error().
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {target, ""}));
    EXPECT_NE(Error(), "");
    // The failed export must not have removed or replaced the folder.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(target)).isDir());
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {Path("nofolder/x.csv"), ""}));
    EXPECT_NE(Error(), "");
    // The open database's lock file stands beside it.
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{"clients.ldb", "clients.mdb"}));
}

TEST_F(CsvActionsTest, AFileErrorIsReportedWithItsOwnText) {
    const std::string target = Path("nofolder/x.csv");
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {target, ""}));
    // The message quotes the path exactly as given and then adds the system's own error text.
    EXPECT_EQ(Error(), "Cannot create file \"" + target + "\". No such file or directory");
}

TEST_F(CsvActionsTest, RoundTripsThroughEveryDelimiter) {
    // The delimiters include multi-character ones and plain letters ("ab"), which also occur
    // inside values.
    for (const char* delimiter : {",", "|", "||", "\t", "ab"}) {
        SCOPED_TRACE(delimiter);
        // Copy is emptied on every pass, so the record count stays 3 for each delimiter.
        Table("Copy", "vrnOpenTable", {""});
        Table("Copy", "vrnEmptyTable");
        const std::string file = Path("trip.csv");
        const std::string d = std::string("Delimiter=") + delimiter;
        ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, d + ";IncludeFieldNames=True"}));
        ASSERT_EQ(Error(), "");
        ASSERT_TRUE(Table("Copy", "vrnImportFromCSV",
                          {file, d + ";ContainsFieldNames=True;MatchFieldNames=True"}));
        ASSERT_EQ(Error(), "");
        // ID is left out because the import gives Copy new IDs. Every other column must match
        // Clients exactly.
        const char* cols = "Name, Amount, Qty, Active, Notes, [Home Town]";
        EXPECT_EQ(Rows(QString("SELECT %1 FROM Copy ORDER BY ID").arg(cols)),
                  Rows(QString("SELECT %1 FROM Clients ORDER BY ID").arg(cols)));
        // The Copy table window itself counts the three imported rows, not just the database.
        EXPECT_EQ(host_->variable("DB.Copy.$RecCount"), "3");
    }
}

TEST_F(CsvActionsTest, ImportCleansNumbersAndMapsColumns) {
    Table("Copy", "vrnOpenTable", {""});
    const std::string file = Path("in.csv");
    // Without a header the pieces follow the data set's fields; the ID piece
    // is skipped (auto-increment), extra pieces are ignored, missing ones
    // leave the defaults. Blank lines are skipped.
    Write(file, "99,Dan,\"(1,234.50)\",\"$2,000\",True,\"a\nb\",,Rome,extra\r\n"
                "\r\n   \r\n"
                "7,Eve\r\n"
                "8,\"Fay \"\"F\"\"\",$3.25,\"(4)\"");
    ASSERT_TRUE(Table("Copy", "vrnImportFromCSV", {file, ""}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Rows("SELECT Name, Amount, Qty, Active, Notes, [Home Town] FROM Copy ORDER BY ID"),
              "Dan|-1234.5|2000|true|a\nb|Rome\n"
              "Eve|NULL|NULL|NULL|NULL|NULL\n"
              "Fay \"F\"|3.25|-4|NULL|NULL|NULL");
    // Exactly three records: the empty line and the line of blanks made none.
    EXPECT_EQ(host_->variable("DB.Copy.$RecCount"), "3");
}

TEST_F(CsvActionsTest, ImportWithHeaderMatchesNamesOrReportsNoMatch) {
    Table("Copy", "vrnOpenTable", {""});
    const std::string file = Path("named.csv");
    // The empty first line is skipped before the header. Names match without regard to case or
    // quotes, so NAME finds Name and "Home Town" finds its field, while Unknown's piece is
    // dropped.
    Write(file, "\r\nQty,Unknown,\"Home Town\",NAME\r\n5,x,Paris,Gil\r\n");
    ASSERT_TRUE(
        Table("Copy", "vrnImportFromCSV", {file, "ContainsFieldNames=True;MatchFieldNames=True"}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Rows("SELECT Name, Qty, [Home Town] FROM Copy"), "Gil|5|Paris");
    // A header read but not matched: the first line is skipped.
    Write(file, "Any,Thing\r\n0,Hal\r\n");
    ASSERT_TRUE(Table("Copy", "vrnImportFromCSV", {file, "ContainsFieldNames=True"}));
    EXPECT_EQ(Rows("SELECT Name FROM Copy ORDER BY ID"), "Gil\nHal");

    // No header name matches a field. The import then stops with this message and adds no rows,
    // leaving the count at 2.
    Write(file, "Colour,Size\r\nred,2\r\n");
    ASSERT_TRUE(
        Table("Copy", "vrnImportFromCSV", {file, "ContainsFieldNames=True;MatchFieldNames=True"}));
    EXPECT_EQ(Error(), "Table and import file do not contain any matching fields.");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Copy"), "2");
}

TEST_F(CsvActionsTest, ColumnTitlesHeaderRoundTrips) {
    // The titles change only what the header shows when UseColumnTitles is given; the fields keep
    // their names.
    ASSERT_TRUE(Table("Clients", "vrnSetColumnTitles", {"Name=Client;Home Town=City of birth"}));
    const std::string file = Path("titles.csv");
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV",
                      {file, "IncludeFieldNames=True;UseColumnTitles=True;Delimiter=|"}));
    EXPECT_EQ(Error(), "");
    // The check takes the header line together with its CR LF. The title with blanks is quoted,
    // while Client is not.
    EXPECT_EQ(Read(file).left(Read(file).indexOf("\r\n") + 2),
              "ID|Client|Amount|Qty|Active|Notes|\"City of birth\"\r\n");
    const char* cols = "Name, Amount, Qty, Active, Notes";
    const std::string all = Rows(QString("SELECT %1 FROM Clients ORDER BY ID").arg(cols));
    // Read back by position, the header skipped. Positions follow the table's
    // fields, where the picture column, never exported, takes the last slot.
    ImportIntoCopy(file, "ContainsFieldNames=True;Delimiter=|");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Rows(QString("SELECT %1 FROM Copy ORDER BY ID").arg(cols)), all);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Copy WHERE [Home Town] IS NULL"), "3");
    // Matched by name, the titled columns find no field and stay empty.
    ImportIntoCopy(file, "ContainsFieldNames=True;MatchFieldNames=True;Delimiter=|");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Copy WHERE Name IS NULL AND [Home Town] IS NULL"), "3");
    EXPECT_EQ(Rows("SELECT Amount, Qty, Active, Notes FROM Copy ORDER BY ID"),
              Rows("SELECT Amount, Qty, Active, Notes FROM Clients ORDER BY ID"));
}

TEST_F(CsvActionsTest, BadLineStopsTheImportAndNamesTheLine) {
    const std::string file = Path("bad.csv");
    // The same file is tried with CR LF, LF and CR alone as line ends.
    for (const QByteArray eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(eol.toStdString());
        QByteArray text = "1,Ann,1\r\n2,\"Bob\r\nthe second\",2\r\n3,Cid,lots\r\n4,Dan,4\r\n";
        // The replace also changes the line break inside Bob's quotes, which is why the stored Bob
        // value below ends with the same eol.
        Write(file, text.replace("\r\n", eol));
        ImportIntoCopy(file, "");
        const std::string error = Error();
        EXPECT_EQ(error.rfind("Line 4 of the import file: ", 0), 0u) << error;
        EXPECT_NE(error.find("lots"), std::string::npos) << error;
        // The rows before stay, the bad one and those after are not added.
        EXPECT_EQ(Rows("SELECT Name FROM Copy ORDER BY ID"),
                  ("Ann\nBob" + eol + "the second").toStdString());
        // The failed record leaves the table back in Browse with the two good rows, not stuck in
        // an edit or insert.
        EXPECT_EQ(host_->variable("DB.Copy.$RecCount"), "2");
        EXPECT_EQ(host_->variable("DB.Copy.$State"), "Browse");
    }

    // A missing file is reported by name, and the rows already in Copy are left as they were.
    ASSERT_TRUE(Table("Copy", "vrnImportFromCSV", {Path("missing.csv"), ""}));
    EXPECT_NE(Error().find("missing.csv"), std::string::npos) << Error();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Copy"), "2");
}

// Files from other programs: LF or CR alone end lines too; a line break inside
// quotes is kept as the file has it.
TEST_F(CsvActionsTest, ImportAcceptsEveryLineEnd) {
    struct Case {
        QByteArray file;
        Values expected;
    };
    // In the last case, the empty lines before the header and between it and the data (LF, then CR
    // LF) are skipped. The quoted value holds a single LF, and the trailing empty line makes no
    // record.
    const Case cases[] = {
        {"Name,Notes\nAnn,x\nBob,y\n", {{"Ann", "x"}, {"Bob", "y"}}},
        {"Name,Notes\rAnn,x\rBob,y", {{"Ann", "x"}, {"Bob", "y"}}},
        {"Name,Notes\r\nAnn,\"a\nb\"\rBob,\"c\r\nd\"\nCid,\"e\rf\"\r\n",
         {{"Ann", "a\nb"}, {"Bob", "c\r\nd"}, {"Cid", "e\rf"}}},
        {"\n\nName,Notes\n\r\nAnn,\"\n\"\n\n", {{"Ann", "\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const std::string file = Path("ends.csv");
        Write(file, c.file);
        ImportIntoCopy(file, "ContainsFieldNames=True;MatchFieldNames=True");
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(CopiedValues(), c.expected);
        // Each expected set is also sent through an export and back, so the export must quote
        // every kind of line break in a way the import reads unchanged.
        EXPECT_EQ(RoundTrip(c.expected, ""), c.expected);
    }
}

TEST_F(CsvActionsTest, LineBreaksInValuesSurviveARoundTrip) {
    // Every line-end form sits inside values, including a value that is nothing but a line break.
    const Values values{{"a\nb", "c\rd"}, {"e\r\nf", "\n"}, {"\r", "g\n\nh"}};
    SetClients(values);
    const std::string file = Path("breaks.csv");
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "IncludeFieldNames=True"}));
    ASSERT_EQ(Error(), "");
    // Exported lines still end with CR LF.
    EXPECT_TRUE(Read(file).startsWith("ID,Name,Amount,Qty,Active,Notes,\"Home Town\"\r\n"));
    ImportIntoCopy(file, "ContainsFieldNames=True;MatchFieldNames=True");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(CopiedValues(), values);
}

// Inches and feet in a product list: a quote inside an unquoted value is
// text and must not swallow the lines after it.
TEST_F(CsvActionsTest, QuotesInsideUnquotedValuesAreText) {
    struct Case {
        QByteArray file;
        Values expected;
    };
    // A quote counts only at the start of a piece. In the second case, 12" and a"b stay text. The
    // piece " \"e\"\"\"" drops its leading blank and then reads as quoted, giving e", and f" keeps
    // its trailing quote.
    const Case cases[] = {
        {"Name,Notes\r\n12\" pipe,x\r\n3' 4\" bar,y\r\nAnn,z\r\n",
         {{"12\" pipe", "x"}, {"3' 4\" bar", "y"}, {"Ann", "z"}}},
        {"Name,Notes\na\"b,\"c\nd\"\n \"e\"\"\",f\"\n", {{"a\"b", "c\nd"}, {"e\"", "f\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const std::string file = Path("quotes.csv");
        Write(file, c.file);
        ImportIntoCopy(file, "ContainsFieldNames=True;MatchFieldNames=True");
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(CopiedValues(), c.expected);
        EXPECT_EQ(RoundTrip(c.expected, ""), c.expected);
    }
}

// Values that a delimiter's characters or blanks at their ends used to cut
// or trim on the way back.
TEST_F(CsvActionsTest, DelimiterCharactersAndBlanksSurviveARoundTrip) {
    struct Case {
        const char* delimiter;
        Values values;
    };
    // Each value contains the delimiter, part of it, or blanks at its ends. The export must quote
    // these, or the import would split them or trim them. With "ab", a bare "ba" followed by the
    // delimiter reads "baab", whose first "ab" sits one character too early.
    const Case cases[] = {
        {"||", {{"a|", "b"}, {"|", "|"}, {"x||y", "|z|"}}},
        {",", {{" lead", "trail "}, {"  ", " both "}, {"\tx", "y\t"}}},
        {"\t", {{"a\tb", " "}, {"\t", ""}}},
        {" ", {{"a b", "c"}, {" ", "d "}}},
        {"ab", {{"ba", "b"}, {"cab", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delimiter);
        EXPECT_EQ(RoundTrip(c.values, std::string("Delimiter=") + c.delimiter), c.values);
    }
}

TEST_F(CsvActionsTest, ImportKeepsBlanksOnlyInsideQuotes) {
    struct Case {
        QByteArray file;
        const char* delimiter;
        Values expected;
    };
    // Blanks outside quotes are dropped and those inside are kept, so "  \" x \" " gives " x " and
    // " x " gives x. In the second case, a quoted "a|" is followed at once by the || delimiter.
    const Case cases[] = {
        {"Name,Notes\r\n  \" x \" ,\"y\t\"\r\n x , y \r\n", ",", {{" x ", "y\t"}, {"x", "y"}}},
        {"Name||Notes\r\n\"a|\"||b\r\n\"|\"||\"|\"\r\n", "||", {{"a|", "b"}, {"|", "|"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const std::string file = Path("blanks.csv");
        Write(file, c.file);
        const std::string d = std::string("Delimiter=") + c.delimiter;
        ImportIntoCopy(file, d + ";ContainsFieldNames=True;MatchFieldNames=True");
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(CopiedValues(), c.expected);
        EXPECT_EQ(RoundTrip(c.expected, d), c.expected);
    }
}

// One has a single column, so a row of empty or NULL values exports as an empty line. With a blank
// delimiter, Two's rows become lines of blanks. The import skips such lines, so a count of 3 shows
// the export writes these rows in a form that is not read as blank.
TEST_F(CsvActionsTest, RowsOfEmptyValuesSurviveARoundTrip) {
    {
        kx::data::Connection c;
        c.open(Jet());
        c.execute(QStringLiteral("CREATE TABLE One (A TEXT(20))"));
        c.execute(QStringLiteral("CREATE TABLE Two (A TEXT(20), B TEXT(20))"));
        for (const char* table : {"One", "Two"}) {
            c.execute(QStringLiteral("INSERT INTO %1 (A) VALUES ('')").arg(table));
            c.execute(QStringLiteral("INSERT INTO %1 (A) VALUES (NULL)").arg(table));
            c.execute(QStringLiteral("INSERT INTO %1 (A) VALUES ('x')").arg(table));
        }
        c.close();
    }
    for (const char* table : {"One", "Two"}) {
        for (const char* delimiter : {",", "\t", " ", "||"}) {
            SCOPED_TRACE(std::string(table) + " with [" + delimiter + "]");
            const std::string file = Path("empty.csv");
            const std::string d = std::string("Delimiter=") + delimiter;
            ASSERT_TRUE(Table(table, "vrnOpenTable", {""}));
            ASSERT_TRUE(Table(table, "vrnExportToCSV", {file, d}));
            ASSERT_EQ(Error(), "");
            // Emptying is not asserted. The count check below shows whether it left only the
            // imported rows.
            Table(table, "vrnEmptyTable");
            ASSERT_TRUE(Table(table, "vrnImportFromCSV", {file, d}));
            EXPECT_EQ(Error(), "");
            // COUNT(*) checks that all three rows came back, and MAX(A) checks that the one
            // non-empty value is still x.
            EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*), MAX(A) FROM %1").arg(table)), "3|x");
        }
    }
}

// Encodes the text in the given encoding, with a byte-order mark only when bom is set. It builds
// the input files and also predicts the bytes an export should write.
QByteArray Encoded(QStringConverter::Encoding encoding, const QString& text, bool bom = false) {
    QStringEncoder encoder(encoding,
                           bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return encoder.encode(text);
}

// Files from other programs: a byte-order mark names the encoding, valid UTF-8
// is UTF-8, anything else the Windows code page, unless Encoding says.
TEST_F(CsvActionsTest, ImportDecodesTheFilesEncoding) {
    const QString text = QStringLiteral("Name,Notes\r\nRené,Ωslo €\r\n");
    const Values values{{"René", "Ωslo €"}};
    struct Case {
        QByteArray file;
        const char* options; // for the import and the round trip
        Values expected;
    };
    // Without options, a mark chooses UTF-16 and valid UTF-8 is read as UTF-8, while other bytes
    // fall back to the Windows code page. A UTF-16 file without a mark is read only when Encoding
    // names it. Blanks around the name and the case of the letters do not matter, and naming
    // ISO-8859-1 reads the same high byte differently.
    const Case cases[] = {
        {text.toUtf8(), "", values},
        {"\xEF\xBB\xBF" + text.toUtf8(), "", values},
        {Encoded(QStringConverter::Utf16LE, text, true), "", values},
        {Encoded(QStringConverter::Utf16BE, text, true), "", values},
        {"Name,Notes\r\nRen\xE9,\x80 \x93x\x94\x96\r\n", "", {{"René", "€ “x”–"}}},
        {"Name,Notes\r\nRen\xE9,\x80 \x93x\x94\x96\r\n",
         "Encoding=windows-1252",
         {{"René", "€ “x”–"}}},
        {"Name,Notes\r\nRen\xE9,\x80\r\n", "Encoding= ISO-8859-1 ", {{"René", "\u0080"}}},
        {Encoded(QStringConverter::Utf16LE, text), "Encoding=UTF-16LE", values},
        {Encoded(QStringConverter::Utf16BE, text, true), "Encoding=utf-16be", values},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toHex().toStdString() + " " + c.options);
        const std::string file = Path("encoded.csv");
        Write(file, c.file);
        ImportIntoCopy(file, std::string(c.options) + ";ContainsFieldNames=1;MatchFieldNames=1");
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(CopiedValues(), c.expected);
        // The round trip exports with the same options, so the named encoding must also be able to
        // write every expected character.
        EXPECT_EQ(RoundTrip(c.expected, c.options), c.expected);
    }
}

TEST_F(CsvActionsTest, ExportWritesTheNamedEncoding) {
    SetClients({{"René", "€"}});
    struct Case {
        const char* options;
        QStringConverter::Encoding encoding;
        bool bom;
    };
    // With no options, the export writes UTF-8 with no mark, and BOM=Yes adds one. For UTF-16
    // every piece, CR LF included, is looked for in that encoding.
    const Case cases[] = {
        {"", QStringConverter::Utf8, false},
        {"BOM=Yes", QStringConverter::Utf8, true},
        {"Encoding=UTF-16LE;BOM=Yes", QStringConverter::Utf16LE, true},
        {"Encoding=UTF-16BE", QStringConverter::Utf16BE, false},
    };
    const std::string file = Path("encoded.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_TRUE(Table("Clients", "vrnExportToCSV",
                          {file, std::string(c.options) + ";IncludeFieldNames=1"}));
        EXPECT_EQ(Error(), "");
        const QByteArray bytes = Read(file);
        EXPECT_TRUE(bytes.startsWith(Encoded(c.encoding, "ID,Name,", c.bom)))
            << bytes.toHex().toStdString();
        EXPECT_TRUE(bytes.contains(Encoded(c.encoding, ",René,"))) << bytes.toHex().toStdString();
        EXPECT_TRUE(bytes.contains(Encoded(c.encoding, ",€,"))) << bytes.toHex().toStdString();
        EXPECT_TRUE(bytes.endsWith(Encoded(c.encoding, "\r\n"))) << bytes.toHex().toStdString();
    }
    // With this code page, each of René's and the euro's characters must take a single byte,
    // matching the bytes the import test uses.
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "Encoding=windows-1252"}));
    EXPECT_EQ(Error(), "");
    EXPECT_TRUE(Read(file).contains(",Ren\xE9,")) << Read(file).toHex().toStdString();
    EXPECT_TRUE(Read(file).contains(",\x80,")) << Read(file).toHex().toStdString();
    // The mark only at the start of a file, not before appended rows.
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "BOM=Yes"}));
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "BOM=Yes;Append=Yes"}));
    EXPECT_EQ(Read(file).count("\xEF\xBB\xBF"), 1);
    EXPECT_TRUE(Read(file).startsWith("\xEF\xBB\xBF"));
}

TEST_F(CsvActionsTest, EncodingsThatCannotWorkAreReported) {
    const std::string file = Path("encoded.csv");
    Write(file, "Name\r\nRen\xE9\r\n");
    ImportIntoCopy(file, "Encoding=Klingon;ContainsFieldNames=1;MatchFieldNames=1");
    // An unknown encoding name is quoted back exactly as it was given.
    EXPECT_EQ(Error(), "Unknown encoding \"Klingon\".");
    // A named encoding the bytes do not fit: no silent U+FFFD.
    ImportIntoCopy(file, "Encoding=UTF-8;ContainsFieldNames=1;MatchFieldNames=1");
    EXPECT_NE(Error().find("UTF-8"), std::string::npos) << Error();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Copy"), "0");

    // Neither an unknown name nor a value the encoding lacks leaves a file.
    const std::string out = Path("out.csv");
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {out, "Encoding=Klingon"}));
    EXPECT_EQ(Error(), "Unknown encoding \"Klingon\".");
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {out, "Encoding=ISO-8859-1"}));
    // Ωslo has no ISO-8859-1 form, and the error names that value. Neither this export nor the one
    // with the unknown name leaves out.csv behind.
    EXPECT_NE(Error().find("Ωslo"), std::string::npos) << Error();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

TEST_F(CsvActionsTest, UnknownTableIsReported) {
    ASSERT_TRUE(Table("Nope", "vrnExportToCSV", {Path("x.csv"), ""}));
    // The error names the table as given, and no file is created for an export that cannot start.
    EXPECT_EQ(Error(), "The table Nope is not open.");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("x.csv"))));
}

// Records go straight into the table unless the table object has work per
// record (here a script default for Home Town), then through its data set:
// both ways keep the same values, stop at the same line with the same message
// and leave the same rows behind.
TEST_F(CsvActionsTest, BothWaysOfImportAgree) {
    struct Case {
        const char* name;
        QByteArray file;
        const char* nameOptions;  // vrnSetFieldProperties for Name
        bool uniqueNames = false; // a unique index on Name: the database refuses a post
    };
    const Case cases[] = {
        {"good", "1,Ann,\"(1,234.50)\",3,True,\"a\r\nb\"\r\n2,\" Bo \",,,,,\r\n", "ReadOnly=No"},
        {"bad value", "1,Ann,1,1\n2,Bob,2,2\n3,Cid,3,lots\n4,Dan,4,4\n", "ReadOnly=No"},
        {"read-only field", "1,Ann,1,1\n", "ReadOnly=Yes"},
        {"post refused", "1,Ann,1\n2,Bob,2\n3,ann,3\n4,Dan,4\n", "ReadOnly=No", true},
    };
    const std::string file = Path("ways.csv");
    Table("Copy", "vrnOpenTable", {""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is added only for the last case and stays on Copy for the rest of the test.
        if (c.uniqueNames) {
            kx::data::Connection db;
            db.open(Jet());
            db.execute(QStringLiteral("CREATE UNIQUE INDEX CopyNames ON Copy (Name)"));
        }
        // Every case sets Name's properties again, so ReadOnly=Yes lasts only for its own case.
        ASSERT_TRUE(Table("Copy", "vrnSetFieldProperties", {"Name", c.nameOptions}));
        Write(file, c.file);
        std::string errors[2], rows[2], counts[2];
        for (int way = 0; way < 2; ++way) {
            ASSERT_TRUE(Table("Copy", "vrnSetFieldProperties",
                              {"Home Town", way ? "DefaultValue=Nowhere" : "DefaultValue="}));
            // Copy is emptied before each way, so both ways start from the same empty table. Home
            // Town is left out of the rows compared because only the second way fills it.
            ImportIntoCopy(file, "");
            errors[way] = Error();
            rows[way] = Rows("SELECT Name, Amount, Qty, Active, Notes FROM Copy ORDER BY ID");
            counts[way] = host_->variable("DB.Copy.$RecCount");
        }
        EXPECT_EQ(errors[0], errors[1]);
        EXPECT_EQ(rows[0], rows[1]);
        EXPECT_EQ(counts[0], counts[1]);
        // The data set's way did get the default: it really went that way.
        if (!rows[1].empty()) {
            EXPECT_NE(Rows("SELECT [Home Town] FROM Copy").find("Nowhere"), std::string::npos);
        }
        if (c.uniqueNames) {
            // Refused by the database, not replaced by another record.
            EXPECT_EQ(errors[1].rfind("Line 3 of the import file: ", 0), 0u) << errors[1];
            EXPECT_EQ(rows[1], "Ann|1|NULL|NULL|NULL\nBob|2|NULL|NULL|NULL");
        }
    }
}

// Dates, floating-point and currency values written and read with a comma as
// the decimal separator come back exactly, with either delimiter.
TEST_F(CsvActionsTest, DatesAndNumbersRoundTripInACommaDecimalLocale) {
    // In this locale the decimal separator is a comma, the same character as the default
    // delimiter.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        kx::data::Connection db;
        db.open(Jet());
        const QString columns = QStringLiteral(
            "(ID COUNTER PRIMARY KEY, Taken DATETIME, Ratio DOUBLE, Price CURRENCY)");
        db.execute("CREATE TABLE Measures " + columns);
        db.execute("CREATE TABLE Measures2 " + columns);
        auto rs = db.openRecordSet(QStringLiteral("SELECT * FROM Measures"));
        // The numbers have no short exact decimal form, such as 0.1 + 0.2 and -1/3. They come back
        // equal only if the file carries every digit they need. The prices go through Currency's
        // own text form.
        const struct {
            QDateTime taken;
            double ratio;
            const char* price;
        } rows[] = {
            {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC), 1234.5678, "-1234.5"},
            {QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC), 0.1 + 0.2, "0.0001"},
            {QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59), Qt::UTC), -1.0 / 3, "922337.25"},
        };
        for (const auto& r : rows) {
            rs->addNew();
            rs->setValue(1, r.taken);
            rs->setValue(2, r.ratio);
            rs->setValue(3, QVariant::fromValue(*kx::data::Currency::fromText(r.price)));
            rs->update();
        }
    }
    ASSERT_TRUE(Table("Measures", "vrnOpenTable", {""}));
    ASSERT_TRUE(Table("Measures2", "vrnOpenTable", {""}));
    const std::string file = Path("de.csv");
    // The empty option keeps the comma as delimiter, so numbers written with a decimal comma must
    // be quoted. The second pass uses a semicolon instead.
    for (const char* delimiter : {"", "Delimiter=;"}) {
        SCOPED_TRACE(delimiter);
        ASSERT_TRUE(Table("Measures2", "vrnEmptyTable"));
        ASSERT_TRUE(Table("Measures", "vrnExportToCSV", {file, delimiter}));
        ASSERT_EQ(Error(), "");
        // 1234,5678 in the file shows that the export wrote numbers with the locale's decimal
        // comma.
        EXPECT_NE(Read(file).indexOf("1234,5678"), -1) << Read(file).toStdString();
        ASSERT_TRUE(Table("Measures2", "vrnImportFromCSV", {file, delimiter}));
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(Rows("SELECT Taken, Ratio, Price FROM Measures2 ORDER BY ID"),
                  Rows("SELECT Taken, Ratio, Price FROM Measures ORDER BY ID"));
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM Measures2"), "3");
    }
}

// Files of a published CSV test corpus that nobody here wrote (see
// tests/fixtures/csv-spectrum/README.md), each against the values its JSON
// file gives.
TEST_F(CsvActionsTest, ImportReadsThePublishedCorpus) {
    const QDir corpus(QStringLiteral(KX_TEST_CSV_CORPUS));
    const QStringList names = corpus.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // The corpus is expected to hold exactly ten CSV files, so a missing or moved corpus fails
    // here rather than passing with nothing checked.
    ASSERT_EQ(names.size(), 10);
    kx::data::Connection db;
    db.open(Jet());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString base = name.chopped(4);
        QFile json(corpus.filePath(base + ".json"));
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        const QJsonDocument doc = QJsonDocument::fromJson(json.readAll());
        // A JSON file may hold one object instead of an array, so it is wrapped as a single
        // expected row.
        const QJsonArray expected = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
        // The columns in the file's order, from its header line.
        QFile csv(corpus.filePath(name));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        // The header is split on plain commas, which fits only header names that hold no comma or
        // quote.
        const QStringList columns = QString::fromUtf8(csv.readLine()).trimmed().split(',');
        const QString table = "Corpus_" + base;
        QStringList defs;
        for (const QString& c : columns) {
            // Every column is MEMO, so any length of text fits and each value is compared as text.
            defs << "[" + c + "] MEMO";
        }
        db.execute(QStringLiteral("CREATE TABLE %1 (ID COUNTER PRIMARY KEY, %2)")
                       .arg(table, defs.join(", ")));
        // Outside files are read from a copy.
        const std::string copy = Path("corpus.csv");
        // The old copy is removed first, because QFile::copy does not overwrite an existing file.
        QFile::remove(QString::fromStdString(copy));
        ASSERT_TRUE(QFile::copy(corpus.filePath(name), QString::fromStdString(copy)));
        const std::string t = table.toStdString();
        ASSERT_TRUE(Table(t, "vrnOpenTable", {""}));
        ASSERT_TRUE(
            Table(t, "vrnImportFromCSV", {copy, "ContainsFieldNames=True;MatchFieldNames=True"}));
        EXPECT_EQ(Error(), "");
        auto rs = db.openRecordSet(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
        // The number of imported records must match the number of JSON rows before any values are
        // compared.
        ASSERT_EQ(rs->recordCount(), expected.size());
        int row = 0;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext(), ++row) {
            const QJsonObject values = expected[row].toObject();
            for (const QString& c : columns) {
                // Values are compared by column name as text, with the JSON's string value for
                // each column.
                EXPECT_EQ(rs->value(c).toString(), values.value(c).toString())
                    << "row " << row << ", column " << c.toStdString();
            }
        }
    }
}

// The import into a PostgreSQL table through ODBC (scripts/services/postgres.sh),
// where records go through the table's data set: the same file cases give
// the same values.
TEST_F(CsvActionsTest, ImportIntoPostgresThroughOdbc) {
    const char* cs = std::getenv("KX_TEST_PG_ODBC");
    // Without the connection string the test fails rather than skipping, so a run without the
    // database cannot pass unnoticed.
    if (!cs || !*cs) {
        FAIL() << "KX_TEST_PG_ODBC is not set: run scripts/test.sh, which starts "
                  "scripts/services/postgres.sh";
    }
    kx::data::Connection pg;
    pg.open(QString::fromUtf8(cs));
    // A random eight-digit hexadecimal name, padded with zeros, keeps this table apart from others
    // in the same database.
    const QString table =
        QStringLiteral("kx_csv_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    pg.execute(QStringLiteral("CREATE TABLE %1 (id SERIAL PRIMARY KEY, name VARCHAR(50), "
                              "notes TEXT, amount DOUBLE PRECISION)")
                   .arg(table));
    struct Case {
        const char* what;
        QByteArray file;
        const char* options;
        std::string rows; // name|notes|amount, in file order
        const char* error;
    };
    const QByteArray utf16 =
        Encoded(QStringConverter::Utf16LE, "name,notes\r\nZoë,Ωmega\r\n", true);
    const Case cases[] = {
        {"LF ends", "name,notes\nAnn,x\nBob,y\n", "", "Ann|x|NULL\nBob|y|NULL", ""},
        {"CR ends, a line break kept in quotes", "name,notes\rAnn,\"a\r\nb\"\rBob,\"c\nd\"", "",
         "Ann|a\r\nb|NULL\nBob|c\nd|NULL", ""},
        {"stray quote", "name,notes\n12\" pipe,x\nBob,y\n", "", "12\" pipe|x|NULL\nBob|y|NULL", ""},
        {"blanks", "name,notes\n  Ann  ,\"  keep  \"\n", "", "Ann|  keep  |NULL", ""},
        {"overlapping delimiters", "name||notes\n\"a|\"||\"|b\"\n", "Delimiter=||", "a|||b|NULL",
         ""},
        {"Windows-1252 without a mark", "name,notes\nJos\xe9,\xb5m\n", "", "José|µm|NULL", ""},
        {"UTF-16 with a mark", utf16, "", "Zoë|Ωmega|NULL", ""},
        {"empty values", "name,notes\n\"\",\n", "", "||NULL", ""},
        {"numbers cleaned", "name,amount\nAnn,\"(1,234.50)\"\n", "", "Ann|NULL|-1234.5", ""},
        {"bad line mid-file", "name,amount\nAnn,1\nBob,lots\nCid,3\n", "", "Ann|NULL|1",
         "Line 3 of the import file: "},
    };
    host_->exec("vrnOpenDatabase", {"PG", cs});
    // Opening the database is checked through the error variable, since the open's own result is
    // not asserted.
    ASSERT_EQ(host_->variable("[vrnError]"), "");
    const std::string t = table.toStdString();
    ASSERT_TRUE(host_->exec("vrnOpenTable", {"PG", t, ""}));
    ASSERT_EQ(Error(), "");
    const std::string file = Path("pg.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows are deleted through the test's own connection before every case, so each case's
        // check sees only its own import.
        pg.execute("DELETE FROM " + table);
        Write(file, c.file);
        ASSERT_TRUE(host_->exec(
            "vrnImportFromCSV",
            {"PG", t, file,
             std::string(c.options) + ";ContainsFieldNames=True;MatchFieldNames=True"}));
        if (*c.error) {
            EXPECT_EQ(Error().rfind(c.error, 0), 0u) << Error();
        } else {
            EXPECT_EQ(Error(), "");
        }
        auto rs = pg.openRecordSet("SELECT name, notes, amount FROM " + table + " ORDER BY id");
        QStringList rows;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            QStringList values;
            for (int i = 0; i < 3; ++i) {
                const QVariant v = rs->value(i);
                // NULL prints as NULL, a Currency value through its own text form, and anything
                // else through QVariant's text.
                values << (v.isNull() ? QStringLiteral("NULL")
                           : v.userType() == qMetaTypeId<kx::data::Currency>()
                               ? v.value<kx::data::Currency>().toText()
                               : v.toString());
            }
            rows << values.join('|');
        }
        EXPECT_EQ(rows.join('\n').toStdString(), c.rows);
    }
    host_->exec("vrnCloseDatabase", {"PG"});
    // The random table is dropped after the plug-in has closed its database.
    pg.execute("DROP TABLE " + table);
}

} // namespace
