/*
 * Helpers shared by the output actions: reading the Range option and boolean options, a guard that
 * saves and restores a data set's position around a scan, and a wrapper that turns exceptions into
 * error reports.
 */
#include "plugin/output/OutputCommon.h"

#include "platform/data/DataError.h"
#include "platform/dataset/DataSetError.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"

namespace kx::plugin {

bool RangeIsCurrent() {
    std::string v;
    return GetOption("Range", v) && SameText(Trim(v), "Current");
}

bool OptionIsTrue(std::string_view name) {
    std::string v;
    return GetOption(name, v) && IsTrueWord(v);
}

ScanGuard::ScanGuard(kx::dataset::DataSet& ds) : ds_(ds) {
    ds_.DisableControls();
    saved_ = ds_.GetBookmark();
}

ScanGuard::~ScanGuard() {
    // The restore runs guarded, so a failing GotoBookmark cannot keep EnableControls from running;
    // controls come back only after the final position is set.
    RunGuarded([&] {
        if (saved_.isValid() && ds_.BookmarkValid(saved_)) {
            ds_.GotoBookmark(saved_);
        }
    });
    ds_.EnableControls();
}

void ReportFailures(const std::function<void()>& work) {
    try {
        work();
    } catch (const kx::dataset::AbortError&) {
    } catch (const kx::data::DataError& e) {
        const std::string m = e.message().toStdString();
        // An empty DataError message is replaced by the generic unknown-error text.
        ReportError(m.empty() ? LoadString(msUnknownError) : m);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

} // namespace kx::plugin
