// The rowids of a server cursor's rows in their order, kept as runs of
// consecutive numbers: a table read in rowid order, however large, is one
// run, so knowing where every row is costs almost no memory. A result in
// another order takes one run per row (16 bytes each).
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace kx::data {

class RowidRuns {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        runs_.clear();
        size_ = 0;
    }

    // Adds a rowid after the last.
    void push_back(qint64 rowid) {
        if (!runs_.empty() && runs_.back().first + qint64(size_ - runs_.back().start) == rowid) {
            ++size_;
            return;
        }
        runs_.push_back({rowid, size_});
        ++size_;
    }

    // The rowid at position i (< size()).
    qint64 operator[](std::size_t i) const {
        const std::size_t r = runAt(i);
        return runs_[r].first + qint64(i - runs_[r].start);
    }

    // Removes the rowid at position i (< size()); those after it move up.
    void erase(std::size_t i) {
        const std::size_t r = runAt(i);
        const std::size_t offset = i - runs_[r].start;
        const std::size_t length = endOf(r) - runs_[r].start;
        if (length == 1) {
            runs_.erase(runs_.begin() + std::ptrdiff_t(r));
        } else if (offset == 0) {
            ++runs_[r].first;
            shift(r + 1);
        } else if (offset + 1 == length) {
            shift(r + 1);
        } else {
            // Split: the part after i starts a run of its own.
            const Run after{runs_[r].first + qint64(offset) + 1, i};
            runs_.insert(runs_.begin() + std::ptrdiff_t(r) + 1, after);
            shift(r + 2);
        }
        if (length == 1)
            shift(r);
        --size_;
    }

    // The position of rowid, if it is among them.
    std::optional<std::size_t> find(qint64 rowid) const {
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            const qint64 length = qint64(endOf(r) - runs_[r].start);
            if (rowid >= runs_[r].first && rowid < runs_[r].first + length)
                return runs_[r].start + std::size_t(rowid - runs_[r].first);
        }
        return std::nullopt;
    }

    std::size_t runCount() const { return runs_.size(); }

private:
    struct Run {
        qint64 first;      // its first rowid
        std::size_t start; // the position of that rowid
    };
    std::vector<Run> runs_;
    std::size_t size_ = 0;

    std::size_t endOf(std::size_t r) const {
        return r + 1 < runs_.size() ? runs_[r + 1].start : size_;
    }
    std::size_t runAt(std::size_t i) const {
        auto it = std::upper_bound(runs_.begin(), runs_.end(), i,
                                   [](std::size_t pos, const Run& run) { return pos < run.start; });
        return std::size_t(it - runs_.begin()) - 1;
    }
    // The runs from r on start one place earlier.
    void shift(std::size_t r) {
        for (; r < runs_.size(); ++r)
            --runs_[r].start;
    }
};

} // namespace kx::data
