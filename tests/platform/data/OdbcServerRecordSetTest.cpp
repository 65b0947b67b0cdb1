// Which statements the ODBC provider may run as a declared server cursor: one
// query, nothing that changes data, never a second statement.
#include "platform/data/odbc/OdbcServerRecordSet.h"

#include <gtest/gtest.h>

using kx::data::OdbcServerRecordSet;

TEST(OdbcServerRecordSet, DeclaresCursorsForSingleQueriesOnly) {
    const struct {
        const char* sql;
        bool declarable;
    } cases[] = {
        {"SELECT * FROM t", true},
        {"  select a FROM t WHERE b = ?;  ", true},
        {"(SELECT 1) UNION (SELECT 2)", true},
        {"WITH x AS (SELECT 1) SELECT * FROM x", true},
        {"VALUES (1), (2)", true},
        {"TABLE t", true},
        {"SELECT 1; DELETE FROM t", false},
        {"INSERT INTO t VALUES (1)", false},
        {"UPDATE t SET a = 1", false},
        {"CALL p(1)", false},
        {"SELECTED", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdbcServerRecordSet::declarable(QString::fromLatin1(c.sql)), c.declarable)
            << c.sql;
}
