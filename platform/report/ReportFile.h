// Report files: the system's own header ("VRN", version, connection text),
// then the page stream: a 16-bit value, the printer name and the report
// source as UTF-8 text. All numbers little-endian.
#pragma once

#include "platform/report/ReportModel.h"

#include <QByteArray>
#include <QString>

namespace kx::report {

enum class FileStatus {
    Loaded,   // the report was read
    NoHeader, // not "VRN" with version 1 or 2: the report stays empty, nothing to tell the user
    Damaged   // the header was right but the rest is not: the report is emptied
};

// Reads a report from a whole file's bytes. Leaves *report empty unless it
// returns Loaded; *detail (optional) says what was wrong with a damaged stream.
FileStatus readReportFile(const QByteArray& bytes, Report* report, QString* detail = nullptr);

// The bytes of a report file for the report, header included. Texts are
// written as UTF-8; a text longer than 65535 bytes is cut at that length.
QByteArray writeReportFile(const Report& report);

// Writes a report file atomically; false with *error filled when it fails.
bool saveReportFile(const QString& path, const Report& report, QString* error);

} // namespace kx::report
