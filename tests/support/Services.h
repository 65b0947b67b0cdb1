// The database servers that scripts/services/ starts for the tests, found by
// the connection texts they export (KX_TEST_PG_ODBC, KX_TEST_MARIADB_ODBC).
// A test whose server is missing is skipped, except under CI (CI=true) or
// scripts/test.sh (KX_REQUIRE_SERVICES=1), where every server case must run:
// there it fails.
#pragma once

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <string>

namespace kx::test {

// Whether no server case may be skipped: under CI, or when the test script
// that starts the servers runs the tests.
inline bool UnderCi() {
    const QString ci = qEnvironmentVariable("CI").trimmed().toLower();
    return ci == QLatin1String("true") || ci == QLatin1String("1") ||
           qEnvironmentVariable("KX_REQUIRE_SERVICES") == QLatin1String("1");
}

inline void AssignText(QString& out, const QString& text) {
    out = text;
}
inline void AssignText(std::string& out, const QString& text) {
    out = text.toStdString();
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
        kx::test::AssignText(out, kxServiceText);                                                  \
    } while (0)
