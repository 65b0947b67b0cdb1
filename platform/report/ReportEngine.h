// One report run: load a report file, prepare it with data from the caller,
// then preview, print or write it to PDF. The plug-in's report actions drive it.
#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportPreview.h"

#include <QString>

class QPrinter;
class QWidget;

namespace kx::report {

class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();

    // Reads a report file. False (with *error) only when the file cannot be
    // read. A file without the header leaves the report empty silently; a
    // damaged stream empties it and shows "Invalid report file format.".
    bool loadFromFile(const QString& path, QString* error);
    // The same for bytes already read; baseDir resolves relative picture files.
    void loadFromBytes(const QByteArray& bytes, const QString& baseDir = QString());

    Report& report() { return report_; }
    const Report& report() const { return report_; }

    // The report's title: the name of print jobs and PDF files. loadFromFile
    // sets it to the file name without folder and extension.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    void setInitialZoom(const PreviewZoom& zoom) { zoom_ = zoom; }
    PreviewZoom initialZoom() const { return zoom_; }
    void setInitialPage(int page) { initialPage_ = page; }
    int initialPage() const { return initialPage_; }
    // Whether prepare() and printing show the progress window (needs a QApplication).
    void setShowProgress(bool show) { showProgress_ = show; }

    // Where data sets and unknown names come from.
    void setDataSetLookup(DataSetLookup lookup) { dataSets_ = std::move(lookup); }
    void setValueLookup(ValueLookup lookup) { values_ = std::move(lookup); }
    // Decodes picture bytes (formats Qt cannot read); optional.
    void setImageDecoder(ImageDecoder decoder) { decoder_ = std::move(decoder); }
    // Called for each finished page in addition to the progress window; false cancels.
    void setProgressCallback(ProgressCallback progress) { progress_ = std::move(progress); }

    // Prepares the report into pages; false when cancelled (no pages then).
    bool prepare();
    const PreparedReport& prepared() const { return prepared_; }
    int preparedPageCount() const { return prepared_.pageCount(); }
    // The time the last preparation started (answers the date and time names).
    QDateTime preparedAt() const { return prepared_.preparedAt; }

    // Shows the prepared pages modally from the initial page (clamped) at the
    // initial zoom; shows nothing when there are no pages. Returns when it closes.
    void showPreview(QWidget* parent = nullptr);
    // Set before showPreview to see the window while it is open (tests).
    void setPreviewOpened(std::function<void(ReportPreview*)> opened) {
        opened_ = std::move(opened);
    }

    // Prints a page range ("" for all, "n" or "first-last") copies times on a
    // printer set up by the caller. Nothing is printed for an empty report.
    bool print(QPrinter& printer, const QString& range, int copies, QString* error);
    // Shows the print dialog (pages 1..count, from/to and copies filled in;
    // the range chosen when from + to > 0), then prints. False when cancelled or failed.
    bool printWithDialog(QWidget* parent, int fromPage, int toPage, int copies, QString* error);
    // Writes a page range copies times to a PDF file.
    bool exportPdf(const QString& path, const QString& range, int copies, QString* error);

    // Sets the printer to the named queue and, when the report depends on the
    // printer, prepares it again for the queue's paper. A queue that does not
    // exist shows "Selected printer is not valid." and gives false.
    bool switchPrinter(QPrinter& printer, const QString& name);
    // True when a page takes the printer's paper (paper code 0).
    bool dependsOnPrinter() const;

private:
    Report report_;
    QString baseDir_;
    QString title_;
    PreviewZoom zoom_;
    int initialPage_ = 1;
    bool showProgress_ = true;
    DataSetLookup dataSets_;
    ValueLookup values_;
    ImageDecoder decoder_;
    ProgressCallback progress_;
    PreparedReport prepared_;
    QSizeF printerPaper_;
    std::function<void(ReportPreview*)> opened_;
};

} // namespace kx::report
