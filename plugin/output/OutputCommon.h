// Small pieces the export, import and printing actions share.
#pragma once

#include "platform/dataset/DataSet.h"

#include <functional>
#include <string_view>

namespace kx::plugin {

// Whether the parsed option list says Range=Current (any case, blanks ignored).
bool RangeIsCurrent();

// Whether the parsed option list holds name with a true word.
bool OptionIsTrue(std::string_view name);

// A scan over all records: controls disabled and the position saved; the
// position (when still valid) and the controls come back when it ends.
class ScanGuard {
public:
    explicit ScanGuard(kx::dataset::DataSet& ds);
    ~ScanGuard();
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;

private:
    kx::dataset::DataSet& ds_;
    kx::dataset::Bookmark saved_;
};

// Runs work and reports what it throws (a silent abort reports nothing).
void ReportFailures(const std::function<void()>& work);

} // namespace kx::plugin
