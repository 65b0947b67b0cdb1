/*
 * Tests parsing and writing connection strings of name=value items. Names match without regard to
 * case, values may be quoted or braced, a repeated name keeps its last value, and toString writes
 * text that parses back to the same items. Malformed texts throw a DataError whose message
 * mentions OLE DB.
 */
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using kx::data::ConnectionString;
using kx::data::DataError;

TEST(ConnectionString, ReadsItemsAsAdoDoes) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a.mdb;", "data source", "/tmp/a.mdb"},
        {"  provider = MSDASQL ; DSN=x", "PROVIDER", "MSDASQL"},
        {"Extended Properties=\"Excel 8.0;HDR=Yes;\";", "Extended Properties",
         "Excel 8.0;HDR=Yes;"},
        {"Pwd='it''s';", "pwd", "it's"},
        {"Driver={PostgreSQL Unicode};Server=h", "driver", "PostgreSQL Unicode"},
        {"PWD={a;b}}c}", "pwd", "a;b}c"},
        {"A=1;a=2", "A", "2"},
        {"Name==x=1", "name=x", "1"},
        {"Empty=;B=2", "empty", ""},
    };
    for (const auto& c : cases) {
        auto cs = ConnectionString::parse(QString::fromUtf8(c.text));
        EXPECT_TRUE(cs.contains(QString::fromUtf8(c.name))) << c.text;
        EXPECT_EQ(cs.value(QString::fromUtf8(c.name)), QString::fromUtf8(c.value)) << c.text;
        // What toString writes parses back to the same items.
        auto again = ConnectionString::parse(cs.toString());
        EXPECT_EQ(again.items(), cs.items()) << c.text;
    }
}

TEST(ConnectionString, MalformedTextsFailClearly) {
    // The texts fail in different ways: no "=", no name, an unclosed quote or brace, text after a
    // closing quote, and a name without "=" after empty items.
    for (const char* t : {"Provider", "=x", "A=\"unterminated", "A={open", "A=\"x\" y;", ";;B"}) {
        try {
            ConnectionString::parse(QString::fromUtf8(t));
            ADD_FAILURE() << t;
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("OLE DB"))) << t;
        }
    }
}

TEST(ConnectionString, SetAndRemoveIgnoreCase) {
    auto cs = ConnectionString::parse(QStringLiteral("CursorLocation=Server;DSN=a"));
    cs.remove(QStringLiteral("cursorlocation"));
    cs.set(QStringLiteral("dsn"), QStringLiteral("b;c"));
    // Removing one item and replacing the other leaves one item. The ";" in the new value must
    // survive the write and the parse back.
    EXPECT_EQ(cs.items().size(), 1);
    EXPECT_EQ(ConnectionString::parse(cs.toString()).value(QStringLiteral("DSN")),
              QStringLiteral("b;c"));
}

TEST(ConnectionString, WritesBackWhatItRead) {
    // Texts that once came back different after toString (found by fuzzing).
    for (const QByteArray& text :
         {QByteArray("==\v=\v=\xbd\x01\xd2", 8) + QByteArray(1, '\0') + "="}) {
        try {
            auto cs = ConnectionString::parse(QString::fromUtf8(text));
            auto again = ConnectionString::parse(cs.toString());
            // A text the parser rejects is acceptable. Only a text that parses must survive the
            // round trip.
            EXPECT_EQ(again.items(), cs.items()) << cs.toString().toStdString();
        } catch (const DataError&) {
        }
    }
}
