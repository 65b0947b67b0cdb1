// The statement that moves a server's AutoInc counter past the copied
// numbers, per dialect: names with quotes inside stay names.
#include "plugin/objects/ProviderDialect.h"

#include <gtest/gtest.h>

namespace {

using namespace kx::plugin;

// One dialect's expected statement for a table and column; an empty statement means that dialect
// issues none.
struct ContinueCase {
    ProviderKind kind;
    const char* table;
    const char* column;
    const char* statement;
};

TEST(AutoIncContinueStatement, SaysTheNextNumberInEachServersWay) {
    const ContinueCase cases[] = {
        {pkOdbcPostgres, "Orders", "ID",
         "SELECT setval(pg_get_serial_sequence('\"Orders\"', 'ID'), 40)"},
        {pkOdbcPostgres, "O'Brien \"list\"", "Key's",
         "SELECT setval(pg_get_serial_sequence('\"O''Brien \"\"list\"\"\"', 'Key''s'), 40)"},
        {pkOdbcMariaDb, "Orders", "ID", "ALTER TABLE `Orders` AUTO_INCREMENT = 41"},
        {pkOdbcMariaDb, "a`b", "ID", "ALTER TABLE `a``b` AUTO_INCREMENT = 41"},
        {pkJet, "Orders", "ID", ""},
        {pkJet, "[no]", "ID", ""},
        {pkOdbc, "Orders", "ID", ""},
        {pkOdbcSqlite, "Orders", "ID", ""},
    };
    for (const ContinueCase& c : cases) {
        SCOPED_TRACE(c.table);
        // Every case asks for 41 as the next number: PostgreSQL's setval gets 40, the last value
        // used, while MariaDB's AUTO_INCREMENT gets 41 itself. Quotes inside names are doubled ('
        // as '', " as "", ` as ``), and SCOPED_TRACE names the failing table.
        EXPECT_EQ(ProviderDialect(c.kind).AutoIncContinueStatement(c.table, c.column, 41),
                  c.statement);
    }
}

} // namespace
