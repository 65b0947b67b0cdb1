// The database servers that scripts/services/ starts for the tests, found by
// the connection texts they export (KX_TEST_PG_ODBC, KX_TEST_MARIADB_ODBC).
// A test whose server is missing is skipped, except under CI (CI=true), where
// every server case must run: there it fails.
#pragma once

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace kx::test {

// Whether the tests run under CI, where no server case may be skipped.
inline bool UnderCi() {
    const QString ci = qEnvironmentVariable("CI").trimmed().toLower();
    return ci == QLatin1String("true") || ci == QLatin1String("1");
}

} // namespace kx::test

// Sets out (a QString or std::string) to the connection text in the
// environment variable named variable; without one, fails the test under CI
// and skips it elsewhere, and returns from the calling function.
#define KX_REQUIRE_SERVICE(out, variable)                                                          \
    do {                                                                                           \
        const QString kxServiceText = qEnvironmentVariable(variable);                              \
        if (kxServiceText.isEmpty()) {                                                             \
            if (kx::test::UnderCi()) {                                                             \
                FAIL() << (variable)                                                               \
                       << " is not set: run scripts/test.sh, which starts "                        \
                          "scripts/services/";                                                     \
            }                                                                                      \
            GTEST_SKIP() << (variable)                                                             \
                         << " is not set: run scripts/test.sh, which starts "                      \
                            "scripts/services/";                                                   \
        }                                                                                          \
        out = kxServiceText;                                                                       \
    } while (0)
