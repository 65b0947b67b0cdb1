// Preparation: lays a report out into pages. A plain class that needs no
// printer and no window (a QGuiApplication for fonts is enough).
#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportModel.h"

#include <functional>
#include <memory>

namespace kx::report {

struct PrepareProgress {
    enum Pass { OnePass, FirstPass, FinalPass };
    Pass pass = OnePass;
    int page = 0;  // the page just finished, from 1
    int total = 0; // the page count, known in the final pass only
};

// Called after every finished page; returning false cancels preparation.
using ProgressCallback = std::function<bool(const PrepareProgress&)>;

// Text inside a box keeps this distance from the box's left/right and top/bottom edges.
inline constexpr double kTextPadX = 2.0;
inline constexpr double kTextPadY = 1.0;

class ReportPreparer {
public:
    // Keeps its own copy of the report; data sets must outlive prepare().
    ReportPreparer(const Report& report, DataSetLookup dataSets, ValueLookup values);
    ~ReportPreparer();

    void setProgress(ProgressCallback progress);
    // Folder against which relative picture file names are resolved.
    void setBaseDir(const QString& dir);

    // The printer's paper (portrait, points) for pages with paper code 0.
    void setPrinterPaper(const QSizeF& portraitSize);

    // Decodes pictures; without one Qt's image readers are used.
    void setImageDecoder(ImageDecoder decoder);

    // True when a text uses [TotalPages], which makes preparation take two passes.
    bool usesTotalPages() const;

    // Lays the report out. Returns false when the progress callback cancelled;
    // *out then holds no pages. Data sets iterated by data bands are returned
    // to the rows they were on.
    bool prepare(PreparedReport* out);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace kx::report
