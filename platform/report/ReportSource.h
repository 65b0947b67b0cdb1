// The report source: a readable, versioned text form of a report that a
// person can write by hand. Report files carry it as their page stream;
// docs/report-format.md describes it.
#pragma once

#include "platform/report/ReportModel.h"

#include <QString>

namespace kx::report {

// Version of the text form this build writes and the highest it reads.
inline constexpr int kSourceVersion = 1;

struct SourceError {
    int line = 0; // 1-based line of the fault, 0 when not tied to a line
    QString message;
    QString toString() const;
};

// Parses a source. On failure returns false, leaves *report empty and fills *error.
// Header lines (connection, fileversion, value, printer) are taken when present.
bool parseReportSource(const QString& text, Report* report, SourceError* error);

// Writes a report as source; withHeader adds the header lines that a report
// file keeps outside the page stream.
QString writeReportSource(const Report& report, bool withHeader);

} // namespace kx::report
