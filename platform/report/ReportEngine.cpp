/*
 * Holds a loaded report, the pages prepared from it, and the settings that preview, printing and
 * PDF output use. Loading clears the prepared pages. prepare() runs a ReportPreparer over the
 * report and the data and value lookups and fills prepared_. showPreview, print and
 * printWithDialog then draw prepared_ and do nothing without prepared pages, so prepare must run
 * first. Choosing another native printer in the dialog can reset printerPaper_ and prepare again
 * before printing. Progress windows and dialogs appear only when a QApplication exists, so
 * loading, preparing and export also work without widgets.
 */
#include "platform/report/ReportEngine.h"

#include "platform/report/ReportFile.h"
#include "platform/report/ReportMessages.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportProgressWindow.h"
#include "platform/report/ReportTexts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <memory>

namespace kx::report {

namespace {
bool widgetsAvailable() {
    // Widgets need a QApplication; a QCoreApplication or QGuiApplication instance fails this cast.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

bool ReportEngine::loadFromFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
        return false;
    }
    // The report file's folder becomes baseDir_, which prepare() hands to the preparer.
    loadFromBytes(file.readAll(), QFileInfo(path).absolutePath());
    // The title is the file name without its last suffix, so "sales.v2.rep" gives "sales.v2". It
    // names the print job and is passed to writePdf.
    title_ = QFileInfo(path).completeBaseName();
    return true;
}

void ReportEngine::loadFromBytes(const QByteArray& bytes, const QString& baseDir) {
    // Pages of an earlier report are dropped, so nothing is shown or printed until prepare() runs
    // again.
    prepared_ = PreparedReport();
    baseDir_ = baseDir;
    // Only a damaged file is reported; the NoHeader status passes without a message.
    if (readReportFile(bytes, &report_) == FileStatus::Damaged) {
        showMessage(QString::fromLatin1(kInvalidReportFile));
    }
}

bool ReportEngine::prepare() {
    ReportPreparer preparer(report_, dataSets_, values_);
    preparer.setBaseDir(baseDir_);
    preparer.setPrinterPaper(printerPaper_);
    preparer.setImageDecoder(decoder_);
    std::unique_ptr<ReportProgressWindow> window;
    const ReportTexts& texts = reportTexts();
    if (showProgress_ && widgetsAvailable() && !report_.isEmpty()) {
        window = std::make_unique<ReportProgressWindow>(texts.preparingReport, texts.cancel);
        // A report that uses the total page count is prepared in two passes, so the first text
        // names the first pass.
        window->setText(preparer.usesTotalPages() ? texts.performingFirstPass
                                                  : texts.page + QStringLiteral(" 1"));
        window->show();
    }
    // Returning false cancels preparation. The window's Cancel button is checked first, then the
    // caller's progress_ callback, if there is one.
    preparer.setProgress([&](const PrepareProgress& p) {
        if (window) {
            switch (p.pass) {
            case PrepareProgress::OnePass:
            case PrepareProgress::FirstPass:
                window->setText(texts.page + u' ' + QString::number(p.page));
                break;
            case PrepareProgress::FinalPass:
                window->setText(texts.performingFinalPass + u'\n' + texts.pageOf(p.page, p.total));
                break;
            }
            if (window->cancelled()) {
                return false;
            }
        }
        return !progress_ || progress_(p);
    });
    return preparer.prepare(&prepared_);
}

void ReportEngine::showPreview(QWidget* parent) {
    if (prepared_.pageCount() == 0 || !widgetsAvailable()) {
        return;
    }
    ReportPreview preview(prepared_, parent);
    preview.setZoom(zoom_);
    preview.setPage(initialPage_);
    // Printing from the preview passes 0 and 0 as the page bounds, so no page range is preselected
    // and the dialog opens on the whole report.
    preview.setPrintHandler([this](QWidget* window) {
        QString error;
        if (!printWithDialog(window, 0, 0, 1, &error) && !error.isEmpty()) {
            showMessage(error);
        }
    });
    if (opened_) {
        // Queued, so opened_ runs once exec has started the preview's event loop. The preview is
        // captured by reference and lives until exec returns.
        QMetaObject::invokeMethod(
            &preview, [&] { opened_(&preview); }, Qt::QueuedConnection);
    }
    preview.exec();
}

bool ReportEngine::print(QPrinter& printer, const QString& range, int copies, QString* error) {
    error->clear();
    if (prepared_.pageCount() == 0) {
        return true;
    }
    int first = 0, last = 0;
    // first and last come from the range text checked against the page count; a range outside the
    // report fails with a message.
    if (!parsePageRange(range, prepared_.pageCount(), &first, &last)) {
        *error = QStringLiteral("\"%1\" is not a page range of this report.").arg(range);
        return false;
    }
    printer.setFullPage(true);
    printer.setDocName(title_);
    printer.setCopyCount(1); // copies are laid out here, collated
    const QList<int> pages = outputPages(first, last, copies);
    std::unique_ptr<ReportProgressWindow> window;
    const ReportTexts& texts = reportTexts();
    if (showProgress_ && widgetsAvailable()) {
        window = std::make_unique<ReportProgressWindow>(texts.printingReport, texts.cancel);
        window->show();
    }
    return paintPages(
        prepared_, &printer, pages,
        [&](int position, int count) {
            if (window) {
                window->setText(texts.pageOf(position + 1, count));
                return !window->cancelled();
            }
            return true;
        },
        error);
}

bool ReportEngine::printWithDialog(QWidget* parent, int fromPage, int toPage, int copies,
                                   QString* error) {
    error->clear();
    if (prepared_.pageCount() == 0 || !widgetsAvailable()) {
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    const QString before = printer.printerName();
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, prepared_.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // With 12 pages, a toPage of -1 becomes 12, and a fromPage of 20 is clamped to 12.
    printer.setFromTo(
        std::clamp(fromPage, 0, prepared_.pageCount()),
        std::clamp(toPage < 0 ? prepared_.pageCount() : toPage, 0, prepared_.pageCount()));
    // A page range is preselected only when the bounds add up to more than zero, so 0 and 0, or 0
    // and -1, leave it unset.
    if (fromPage + toPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
    }
    printer.setCopyCount(std::max(copies, 1));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Only when the user picked another printer with native output is switchPrinter used; PDF
    // output skips it, and a failed switch cancels printing.
    if (printer.printerName() != before && printer.outputFormat() == QPrinter::NativeFormat &&
        !switchPrinter(printer, printer.printerName())) {
        return false;
    }
    QString range;
    if (printer.printRange() == QPrinter::PageRange) {
        // The range chosen in the dialog becomes text such as "3-5", which print() parses again;
        // without a page range the text stays empty.
        range = QStringLiteral("%1-%2").arg(printer.fromPage()).arg(printer.toPage());
    }
    return print(printer, range, printer.copyCount(), error);
}

bool ReportEngine::exportPdf(const QString& path, const QString& range, int copies,
                             QString* error) {
    return writePdf(prepared_, path, range, copies, error, title_);
}

bool ReportEngine::switchPrinter(QPrinter& printer, const QString& name) {
    // Qt quietly falls back to another printer for a name it does not know.
    const bool known = !QPrinterInfo::printerInfo(name).isNull();
    if (known) {
        printer.setPrinterName(name);
    }
    if (!known || printer.printerName() != name || !printer.isValid()) {
        showMessage(QString::fromLatin1(kInvalidPrinter));
        return false;
    }
    if (!dependsOnPrinter()) {
        return true;
    }
    // Millimetres, because Qt rounds sizes in points to whole points.
    printerPaper_ = printer.pageLayout().pageSize().size(QPageSize::Millimeter) * (72.0 / 25.4);
    // The pages are prepared again on the new paper; a failed or cancelled preparation stops the
    // print.
    return prepare();
}

// A single page whose paperCode is 0 is enough to make switchPrinter take the printer's paper into
// printerPaper_ and prepare again.
bool ReportEngine::dependsOnPrinter() const {
    for (const ReportPage& page : report_.pages) {
        if (page.paperCode == 0) {
            return true;
        }
    }
    return false;
}

} // namespace kx::report
