// The server cursor's rowid list against a plain vector: the same rowids at
// the same places after any mix of appends and removals, and found again.
#include "platform/data/jet/RowidRuns.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using kx::data::RowidRuns;

// The ASSERTs end only this helper, not the calling test, and stop at the first mismatch, so a
// broken structure reports one position instead of thousands.
void expectSame(const RowidRuns& runs, const std::vector<qint64>& model) {
    ASSERT_EQ(runs.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(runs[i], model[i]) << "at " << i;
}

// A million rowids pushed in ascending order with no gaps must collapse into a single run. The run
// starts at rowid 1, so index 999999 holds 1000000 and find(500000) gives 499999. Rowid 0 was
// never pushed, so find reports nullopt.
TEST(RowidRuns, ConsecutiveRowidsAreOneRun) {
    RowidRuns runs;
    for (qint64 id = 1; id <= 1000000; ++id)
        runs.push_back(id);
    EXPECT_EQ(runs.runCount(), 1u);
    EXPECT_EQ(runs[999999], 1000000);
    EXPECT_EQ(runs.find(500000), std::optional<std::size_t>(499999));
    EXPECT_EQ(runs.find(0), std::nullopt);
}

// Removing the first, the last, one in the middle and a run's only rowid.
TEST(RowidRuns, RemovalsKeepEveryOtherRowidInPlace) {
    struct Case {
        const char* what;
        std::vector<qint64> ids;
        std::size_t erase;
    };
    const Case cases[] = {
        {"first of a run", {1, 2, 3, 7, 8}, 0},  {"last of a run", {1, 2, 3, 7, 8}, 2},
        {"middle of a run", {1, 2, 3, 7, 8}, 1}, {"a run of one", {1, 2, 5, 7, 8}, 2},
        {"the last rowid", {1, 2, 3}, 2},        {"the only rowid", {4}, 0},
        {"out of order", {9, 3, 4, 1}, 1},
    };
    // Each case starts from a fresh RowidRuns and a vector copy, erases the same index from both,
    // then requires every survivor at its new index. For example, "middle of a run" turns
    // {1,2,3,7,8} into {1,3,7,8}, so 3 must now be found at 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowidRuns runs;
        std::vector<qint64> model = c.ids;
        for (qint64 id : c.ids)
            runs.push_back(id);
        runs.erase(c.erase);
        model.erase(model.begin() + std::ptrdiff_t(c.erase));
        expectSame(runs, model);
        for (std::size_t i = 0; i < model.size(); ++i)
            EXPECT_EQ(runs.find(model[i]), std::optional<std::size_t>(i));
        EXPECT_EQ(runs.find(c.ids[c.erase]), std::nullopt);
    }
}

TEST(RowidRuns, AnyMixOfAppendsAndRemovalsMatchesAVector) {
    // The fixed seed replays the same steps on every run, so a failure reproduces.
    std::mt19937 random(7);
    RowidRuns runs;
    std::vector<qint64> model;
    qint64 next = 1;
    for (int step = 0; step < 20000; ++step) {
        const int what = int(random() % 10);
        // Values 0 to 5 append and 6 to 9 remove. An empty model always appends, since the removal
        // index is taken modulo the size.
        if (what < 6 || model.empty()) {
            // One step in four adds 1 to 5 instead of 1. The rowids therefore stay unique and
            // ascending, with holes of up to four.
            next += random() % 4 == 0 ? qint64(random() % 5) + 1 : 1; // gaps now and then
            runs.push_back(next);
            model.push_back(next);
        } else {
            const std::size_t at = random() % model.size();
            runs.erase(at);
            model.erase(model.begin() + std::ptrdiff_t(at));
        }
        // Checked at step 0 and every 1000 steps after, then once more at the end.
        if (step % 1000 == 0)
            expectSame(runs, model);
    }
    expectSame(runs, model);
}

} // namespace
