// White-box: the field-definition language, names made safe for SQL, and the
// conversions of procedure parameter lines.
#include "plugin/database/SchemaSql.h"
#include "platform/data/Connection.h"
#include "plugin/database/ProcedureParameters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using namespace kx::plugin;
using kx::data::DataType;
using kx::data::Parameter;
using kx::data::ParameterDirection;
using kx::data::Value;

// One row of the provider table: the field definition, the provider it is translated for, the
// column SQL expected back, and what the constraints out-parameter should hold when it starts
// empty.
struct DefinitionCase {
    const char* definition;
    ProviderKind kind;
    const char* column;
    const char* constraints;
};

// The expected SQL depends on the provider. "ID AutoInc PrimaryKey" becomes one COUNTER PRIMARY
// KEY column for pkJet. For pkOdbc it becomes an AUTO_INCREMENT KEY column plus a separate
// "PRIMARY KEY ID (ID)" constraint. A plain Key for pkOdbcSqlite also moves into the constraints.
// Unknown type words such as Gadget pass through unchanged. Text defaults are quoted with inner
// apostrophes doubled. A Decimal default is quoted while a Float default stays bare. Leading
// blanks are dropped, and blank definitions give empty SQL.
TEST(FieldDefinitionToSql, TranslatesForEachProvider) {
    const DefinitionCase cases[] = {
        {"ID AutoInc PrimaryKey", pkJet, "ID COUNTER PRIMARY KEY", ""},
        {"ID AutoInc PrimaryKey", pkOdbc, "ID INT AUTO_INCREMENT KEY", "PRIMARY KEY ID (ID)"},
        {"ID AutoInc", pkOther, "ID INT AUTO_INCREMENT", ""},
        {"Price Currency(10,2)", pkJet, "Price CURRENCY", ""},
        {"Price Currency(10,2)", pkOdbc, "Price FLOAT(18,2)", ""},
        {"Price Currency(10,2)", pkJetExcel, "Price CURRENCY", ""},
        {"Name String(50) Required DEFAULT=abc", pkJet, "Name VARCHAR(50) NOT NULL DEFAULT 'abc'",
         ""},
        {"Qty Integer DEFAULT=0", pkJet, "Qty INT DEFAULT 0", ""},
        {"Qty integer(4) notnull", pkJet, "Qty INT NOT NULL", ""},
        {"Qty Integer(4)", pkOdbc, "Qty INT(4)", ""},
        {"\"First Name\" Char(20)", pkJet, "[First Name] CHAR(20)", ""},
        {"\"First Name\" Char(20)", pkOdbc, "\"First Name\" CHAR(20)", ""},
        {"Notes Memo Unicode", pkJet, "Notes TEXT UNICODE", ""},
        {"Name  Integer", pkJet, "Name  INTEGER", ""},
        {"Pic Picture", pkJet, "Pic LONGBINARY", ""},
        {"Pic Picture", pkOdbc, "Pic LONGBLOB", ""},
        {"Pic Picture", pkOdbcSqlite, "Pic BLOB", ""},
        {"N BigInt(8)", pkJet, "N LONG", ""},
        {"N BigInt", pkOdbc, "N BIGINT", ""},
        {"Code Integer Key", pkJet, "Code INT KEY", ""},
        {"Code Integer Key", pkOdbcSqlite, "Code INT", "KEY Code (Code)"},
        {"Note String DEFAULT=\"it's here\"", pkJet, "Note VARCHAR DEFAULT 'it''s here'", ""},
        {"Kind Gadget DEFAULT=x", pkJet, "Kind Gadget DEFAULT 'x'", ""},
        {"Flag Boolean Required DEFAULT=True", pkJet, "Flag BIT NOT NULL DEFAULT True", ""},
        {"At DateTime DEFAULT=Now()", pkJet, "At DATETIME DEFAULT Now()", ""},
        {"Amount Decimal(10,2) DEFAULT=-1.5", pkOdbc, "Amount Decimal(10,2) DEFAULT '-1.5'", ""},
        {"Amount Float DEFAULT=-1.5", pkOdbc, "Amount FLOAT DEFAULT -1.5", ""},
        {"  Padded Integer", pkJet, "Padded INT", ""},
        {"", pkJet, "", ""},
        {"   ", pkOdbc, "", ""},
    };
    // Each case gets a fresh constraints string, so the expected constraint text is only what that
    // one definition adds. SCOPED_TRACE puts the definition into any failure report.
    for (const DefinitionCase& c : cases) {
        SCOPED_TRACE(c.definition);
        std::string constraints;
        EXPECT_EQ(FieldDefinitionToSql(c.definition, constraints, c.kind), c.column);
        EXPECT_EQ(constraints, c.constraints);
    }
}

// The same constraints string is passed twice. The second primary key is appended after a comma
// and a carriage return, so a caller can gather the constraints of every field before building a
// single statement.
TEST(FieldDefinitionToSql, CollectsConstraintsOfSeveralFields) {
    std::string constraints;
    FieldDefinitionToSql("A Integer PrimaryKey", constraints, pkOdbc);
    FieldDefinitionToSql("B Integer PrimaryKey", constraints, pkOdbc);
    EXPECT_EQ(constraints, "PRIMARY KEY A (A),\rPRIMARY KEY B (B)");
}

// A definition that must throw SqlTextError when translated for the given provider.
struct RefusedCase {
    const char* definition;
    ProviderKind kind;
};

// Texts that would change the statement around the column are refused.
TEST(FieldDefinitionToSql, RefusesTextThatEscapesTheColumn) {
    // The cases cover a closing parenthesis or semicolon after a default, quotes and hyphens in
    // the words after the type, a ']' or ';' inside a name bracket-quoted for pkJet, and a
    // carriage return in a quoted name. They also cover an empty quoted name and defaults that are
    // not one literal: a;b, a doubled quote, and 1+1.
    const RefusedCase cases[] = {
        {"x Integer DEFAULT=0);DROP", pkOdbc},
        {"x INT),(y", pkOdbc},
        {"x VARCHAR(1)')", pkJet},
        {"x Integer 'NOT NULL'", pkJet},
        {"x Integer NOT-NULL", pkJet},
        {"\"a]b\" Integer", pkJet},
        {"\"a;b\" Integer", pkJet},
        {"\"a\rb\" Integer", pkOdbc},
        {"x String DEFAULT=a;b", pkJet},
        {"x String DEFAULT=\"a\"\"b\"", pkJet},
        {"x Integer DEFAULT=1+1", pkJet},
        {"\"\" Integer", pkJet},
    };
    // After the throw the constraints string must still be empty, so a refused field adds no
    // constraint text that a caller could go on to use.
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.definition);
        std::string constraints;
        EXPECT_THROW(FieldDefinitionToSql(c.definition, constraints, c.kind), SqlTextError);
        EXPECT_EQ(constraints, "");
    }
}

// A name, the provider, and the SQL expected back. A null sql marks a name that must be refused.
struct NameCase {
    const char* name;
    ProviderKind kind;
    const char* sql; // nullptr: refused
};

// Plain names, dotted owner names and non-ASCII letters stay bare. Other names are bracketed for
// pkJet and pkJetExcel and double-quoted for the ODBC kinds, where an inner quote is doubled (a"b
// gives "a""b"). pkJet has no way to escape ';', ']' or '"', so those names throw. A line break or
// an empty name throws for ODBC too. "a." is quoted even though "dbo.Orders" is not.
TEST(SqlName, QuotesWhatIsNotPlainForTheProvider) {
    const NameCase cases[] = {
        {"Orders", pkJet, "Orders"},
        {"dbo.Orders", pkOdbc, "dbo.Orders"},
        {"Größe", pkOdbc, "Größe"},
        {"My Table", pkJet, "[My Table]"},
        {"My Table", pkJetExcel, "[My Table]"},
        {"My Table", pkOdbc, "\"My Table\""},
        {"a\"b", pkOdbc, "\"a\"\"b\""},
        {"a;b", pkOdbcSqlite, "\"a;b\""},
        {"a.", pkOdbc, "\"a.\""},
        {"a;b", pkJet, nullptr},
        {"a]b", pkJet, nullptr},
        {"a\"b", pkJet, nullptr},
        {"a\nb", pkOdbc, nullptr},
        {"", pkOdbc, nullptr},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null sql selects the comparison; null selects the check that SqlName throws.
        if (c.sql) {
            EXPECT_EQ(SqlName(c.kind, c.name), c.sql);
        } else {
            EXPECT_THROW(SqlName(c.kind, c.name), SqlTextError);
        }
    }
}

// A field kind, the text given for it, and the Value it must become.
struct ValueCase {
    kx::dataset::FieldKind kind;
    const char* text;
    Value expected;
};

// Integer kinds never throw: unreadable text gives 0. ftSmallInt wraps to 16 bits (70000 - 65536 =
// 4464), ftWord turns -1 into 65535, and surrounding blanks are ignored. ftBigInt keeps values
// beyond 32 bits. Booleans accept true or false in any letter case, or a number where any non-zero
// value is true. Text kinds keep the text as it is, even when it is empty.
TEST(TextToParamValue, ConvertsByKind) {
    const ValueCase cases[] = {
        {kx::dataset::ftSmallInt, "300", Value(300)},
        {kx::dataset::ftSmallInt, "abc", Value(0)},
        {kx::dataset::ftSmallInt, "70000", Value(4464)},
        {kx::dataset::ftWord, "-1", Value(65535)},
        {kx::dataset::ftInteger, " 12 ", Value(12)},
        {kx::dataset::ftAutoInc, "x", Value(0)},
        {kx::dataset::ftBigInt, "9000000000", Value(9000000000LL)},
        {kx::dataset::ftBoolean, "true", Value(true)},
        {kx::dataset::ftBoolean, "False", Value(false)},
        {kx::dataset::ftBoolean, "0", Value(false)},
        {kx::dataset::ftBoolean, "2", Value(true)},
        {kx::dataset::ftChar, "", Value(QString(""))},
        {kx::dataset::ftString, "a b", Value(QString("a b"))},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToParamValue(c.kind, c.text), c.expected);
    }
}

// Every input is formatted with the machine's own locale, so the checks hold whatever decimal
// separator or date order that locale uses. Unlike the integer kinds, these kinds throw
// std::runtime_error on unreadable text, including an empty currency.
TEST(TextToParamValue, ReadsNumbersAndDatesInTheLocale) {
    const QLocale l = QLocale::system();
    EXPECT_DOUBLE_EQ(
        TextToParamValue(kx::dataset::ftFloat, l.toString(2.5).toStdString()).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(
        TextToParamValue(kx::dataset::ftCurrency, l.toString(12.25).toStdString()).toDouble(),
        12.25);
    // A short format with a two-digit year still means this century.
    const QDate day(2024, 3, 5);
    EXPECT_EQ(
        TextToParamValue(kx::dataset::ftDate, l.toString(day, QLocale::ShortFormat).toStdString()),
        Value(day));
    // 14:30 has no seconds, so the short format drops nothing that the comparison below would
    // need.
    const QString stamp = l.toString(QDateTime(day, QTime(14, 30)), QLocale::ShortFormat);
    EXPECT_EQ(TextToParamValue(kx::dataset::ftDateTime, stamp.toStdString()).toDateTime(),
              kx::data::makeDateTime(day, QTime(14, 30)));
    const struct {
        kx::dataset::FieldKind kind;
        const char* text;
    } bad[] = {{kx::dataset::ftBoolean, "maybe"}, {kx::dataset::ftFloat, "abc"},
               {kx::dataset::ftCurrency, ""},     {kx::dataset::ftDate, "someday"},
               {kx::dataset::ftTime, "noon"},     {kx::dataset::ftDateTime, "later"}};
    // Each unreadable text must throw rather than fall back to a default value as the integer
    // kinds do.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_THROW(TextToParamValue(b.kind, b.text), std::runtime_error);
    }
}

// Type names match in any letter case. "string" maps to ftChar while "WideString" maps to
// ftString, and an unlisted name such as "Char" gives -1. Direction names follow the same rule:
// "output" and "ReturnValue" resolve, while "Out" is not accepted and gives -1.
TEST(ParameterNames, LookUpWithoutRegardToCase) {
    EXPECT_EQ(ParamTypeFromName("string"), kx::dataset::ftChar);
    EXPECT_EQ(ParamTypeFromName("WideString"), kx::dataset::ftString);
    EXPECT_EQ(ParamTypeFromName("LARGEINT"), kx::dataset::ftBigInt);
    EXPECT_EQ(ParamTypeFromName("FMTBcdField"), kx::dataset::ftFMTBcd);
    EXPECT_EQ(ParamTypeFromName("Char"), -1);
    EXPECT_EQ(ParamDirectionFromName("output"), 2);
    EXPECT_EQ(ParamDirectionFromName("ReturnValue"), 4);
    EXPECT_EQ(ParamDirectionFromName("Out"), -1);
}

// Every test starts with three parameters in the order Qty, Total, Both: an input, an output, and
// an input-output holding 1.0. The tests below rely on this order and on the count of 3.
class ApplyParameterTest : public ::testing::Test {
protected:
    void SetUp() override {
        command_.parameters() = {
            Parameter{"Qty", DataType::SmallInt, ParameterDirection::Input, 0, Value()},
            Parameter{"Total", DataType::Integer, ParameterDirection::Output, 0, Value()},
            Parameter{"Both", DataType::Double, ParameterDirection::InputOutput, 0, Value(1.0)},
        };
    }
    // connection_ is declared before command_ because command_ is built from it, and members are
    // initialised in declaration order.
    kx::data::Connection connection_;
    kx::data::Command command_{connection_};
};

// The line holds name, type, direction, size and value, separated by tabs. For a name already
// present, matched regardless of case, the line's type, direction and size are ignored. So "300"
// is converted by Qty's own SmallInt type and Qty stays an input. Total, an output, takes no value
// from the line. An empty value field leaves Both null, and nothing is added.
TEST_F(ApplyParameterTest, KnownParametersTakeInputValuesByTheirOwnType) {
    ApplyParameter(command_, "qty\tString\tOutput\t9\t300");
    EXPECT_EQ(command_.findParameter("Qty")->value, Value(300));
    EXPECT_EQ(command_.findParameter("Qty")->direction, ParameterDirection::Input);
    ApplyParameter(command_, "Total\t\t\t\t5");
    EXPECT_TRUE(command_.findParameter("Total")->value.isNull());
    ApplyParameter(command_, "Both\t\t\t\t");
    EXPECT_TRUE(command_.findParameter("Both")->value.isNull());
    EXPECT_EQ(command_.parameters().size(), 3);
}

// Unknown names are appended after the three existing parameters, at indices 3, 4 and 5. The
// Output parameter stays null although the line gives 9. A blank type becomes VarChar and a blank
// direction becomes Unknown, and that parameter's "abc" is not stored either. A size that is not a
// number ("x") becomes 0, while the Input parameter takes 12.
TEST_F(ApplyParameterTest, UnknownNamesAddParameters) {
    ApplyParameter(command_, "Extra\tInteger\toutput\t4\t9");
    ApplyParameter(command_, "Name\t\t\t\tabc");
    ApplyParameter(command_, "Count\tinteger\tInput\tx\t12");
    ASSERT_EQ(command_.parameters().size(), 6);
    const Parameter& extra = command_.parameters()[3];
    EXPECT_EQ(extra.type, DataType::Integer);
    EXPECT_EQ(extra.direction, ParameterDirection::Output);
    EXPECT_EQ(extra.size, 4);
    EXPECT_TRUE(extra.value.isNull());
    const Parameter& name = command_.parameters()[4];
    EXPECT_EQ(name.type, DataType::VarChar);
    EXPECT_EQ(name.direction, ParameterDirection::Unknown);
    EXPECT_TRUE(name.value.isNull());
    const Parameter& count = command_.parameters()[5];
    EXPECT_EQ(count.size, 0);
    EXPECT_EQ(count.value, Value(12));
}

// A value that cannot be converted throws. Afterwards no "Flag" parameter has been added and Both
// still holds 1.0, so the conversion happens before the parameter list is changed.
TEST_F(ApplyParameterTest, ConversionErrorsLeaveTheParametersAlone) {
    EXPECT_THROW(ApplyParameter(command_, "Flag\tBoolean\tInput\t\tmaybe"), std::runtime_error);
    EXPECT_THROW(ApplyParameter(command_, "Both\t\t\t\tmany"), std::runtime_error);
    EXPECT_EQ(command_.parameters().size(), 3);
    EXPECT_EQ(command_.findParameter("Both")->value, Value(1.0));
}

} // namespace
