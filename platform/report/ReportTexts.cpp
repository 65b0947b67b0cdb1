/*
 * Holds the user-visible strings of the report windows in one shared ReportTexts, returned by
 * reportTexts(), and lets callers replace a string by its name. set matches the name against a
 * fixed table of member pointers, and pageOf fills the placeholders of the page-counter text.
 */
#include "platform/report/ReportTexts.h"

#include <array>
#include <utility>

namespace kx::report {

bool ReportTexts::set(const QString& name, const QString& value) {
    // Each entry pairs a name with a pointer to the QString member it sets, so adding a text means
    // adding a member and an entry here.
    const std::array<std::pair<const char*, QString ReportTexts::*>, 18> fields = {{
        {"Title", &ReportTexts::title},
        {"Print", &ReportTexts::print},
        {"Zoom", &ReportTexts::zoom},
        {"First", &ReportTexts::first},
        {"Previous", &ReportTexts::previous},
        {"Next", &ReportTexts::next},
        {"Last", &ReportTexts::last},
        {"Close", &ReportTexts::close},
        {"FitPage", &ReportTexts::fitPage},
        {"FitWidth", &ReportTexts::fitWidth},
        {"FacingPages", &ReportTexts::facingPages},
        {"Page", &ReportTexts::page},
        {"PreparingReport", &ReportTexts::preparingReport},
        {"Cancel", &ReportTexts::cancel},
        {"PerformingFirstPass", &ReportTexts::performingFirstPass},
        {"PerformingFinalPass", &ReportTexts::performingFinalPass},
        {"PageXOfY", &ReportTexts::pageXOfY},
        {"PrintingReport", &ReportTexts::printingReport},
    }};
    for (const auto& [key, field] : fields) {
        // Names match in any case, so "pagexofy" sets pageXOfY; an unknown name changes nothing
        // and returns false.
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
            this->*field = value;
            return true;
        }
    }
    return false;
}

// Replaces %p with the page and %t with the total, so "Page %p of %t" with 2 and 7 gives "Page 2
// of 7"; a missing placeholder is simply not filled.
QString ReportTexts::pageOf(int pageNo, int total) const {
    QString out = pageXOfY;
    out.replace(QStringLiteral("%p"), QString::number(pageNo));
    out.replace(QStringLiteral("%t"), QString::number(total));
    return out;
}

ReportTexts& reportTexts() {
    // Created on the first call and shared by all callers, so a change made through set is seen
    // everywhere afterwards.
    static ReportTexts texts;
    return texts;
}

} // namespace kx::report
