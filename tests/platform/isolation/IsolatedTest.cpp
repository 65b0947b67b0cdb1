// Work in a child process: only an answer in time and within its size comes
// back; a crash, a loop or too long an answer gives nothing.
#include "platform/isolation/Isolated.h"

#include <QList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

using kx::isolation::runIsolated;

TEST(Isolated, OnlyAnAnswerInTimeAndSizeComesBack) {
    struct Case {
        const char* what;
        std::function<QByteArray()> work;
        std::optional<QByteArray> expected;
    };
    const QList<Case> cases = {
        {"answers", [] { return QByteArray("drawn"); }, QByteArray("drawn")},
        {"answers nothing", [] { return QByteArray(); }, QByteArray()},
        {"crashes", []() -> QByteArray { std::abort(); }, std::nullopt},
        {"loops",
         [] {
             ::sleep(30);
             return QByteArray("late");
         },
         std::nullopt},
        {"says too much", [] { return QByteArray(2048, 'x'); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runIsolated(c.work, 500, 1024), c.expected);
    }
}

} // namespace
