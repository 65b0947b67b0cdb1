/*
 * Prints a table window's grid as a list and manages that list's header and footer lines. Each
 * window keeps one report object, so options, margins and header and footer lines set by one call
 * stay for later calls; only the PDF target is per call. A print parses the action's options into
 * the report, then sends it either to a printer (through an optional dialog) or to a staged PDF
 * file that replaces its target in one step. Exceptions from the print work are passed to
 * ReportFailures rather than to the caller.
 */
#include "plugin/output/ListPrintActions.h"

#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/Colors.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/FileNames.h"
#include "plugin/base/ModalRun.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"
#include "plugin/output/OutputCommon.h"
#include "plugin/output/PrintUnit.h"

#include "platform/io/StagedFile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// The table's list printer: made on first use and kept as long as the table
// window, so settings and header and footer lines last between calls.
TPrintReport& PrintReportOf(TADOTableForm& t) {
    static const QString name = QStringLiteral("PrintReport");
    // The lookup by this fixed object name among direct children is what makes the report persist;
    // without it each call would create a new report and lose the lines added before.
    auto* r = t.Window().findChild<TPrintReport*>(name, Qt::FindDirectChildrenOnly);
    if (!r) {
        // Parented to the window, so it is deleted with the window and has no other owner.
        r = new TPrintReport(&t.Window());
        r->setObjectName(name);
    }
    return *r;
}

// Parameter 4 holds the options, 3 the text and 2 the line number. The options are parsed before
// the empty-text check, but an empty text adds nothing.
void AddBound(TADOTableForm& t, const ActionParams& p, bool header) {
    TBoundRec b;
    {
        OptionsScope scope(p[4]);
        std::string v;
        GetOptionTrimmed("Alignment", v);
        // Anything other than Center or Right (any case), including a missing option, gives left
        // alignment.
        b.alignment = SameText(v, "Center")  ? taCenter
                      : SameText(v, "Right") ? taRightJustify
                                             : taLeftJustify;
        if (GetOption("Font", v)) {
            b.font = ParseFontSpec(v);
        }
        if (GetOption("FontColor", v)) {
            const QColor c = ToQColor(ColorOrDefault(v, 0));
            // A colour that does not resolve to a valid QColor prints black.
            b.color = c.isValid() ? c : QColor(Qt::black);
        }
    }
    b.text = QString::fromStdString(p[3]);
    if (b.text.isEmpty()) {
        return;
    }
    // Line numbers arrive 1-based and are stored 0-based; zero or negative go to the first line:
    // "3" gives 2, "0" gives 0.
    b.line = std::max(LineNumberParam(p[2]), 1) - 1;
    TPrintReport& r = PrintReportOf(t);
    if (header) {
        r.AddHeader(b);
    } else {
        r.AddFooter(b);
    }
}

// Only options that are present change the report; absent ones keep the values left by earlier
// calls, since the report lives with the window.
void ApplyPrintOptions(TPrintReport& r, std::string_view text, QString& pdfFile) {
    OptionsScope scope(text);
    std::string v;
    auto flag = [&](std::string_view name, bool& property) {
        if (GetOption(name, v)) {
            property = IsTrueWord(v);
        }
    };
    flag("PrintDialog", r.PrintDialog);
    flag("GridLines", r.PrintGridLines);
    flag("ColumnTitles", r.PrintColumnHeadings);
    flag("RecordNumbers", r.AutoNumerate);
    flag("AutoWidth", r.AutoCellWidth);
    flag("UseGridAttributes", r.UseGridAttributes);
    if (GetOptionTrimmed("Orientation", v)) {
        // Any other orientation value sets portrait.
        r.Landscape = SameText(v, "Landscape");
    }
    auto margin = [&](std::string_view name, long double& property) {
        if (GetOption(name, v)) {
            property = ParseMeasurement(v);
        }
    };
    margin("LeftMargin", r.LeftMargin);
    margin("TopMargin", r.TopMargin);
    margin("RightMargin", r.RightMargin);
    margin("BottomMargin", r.BottomMargin);
    // Every print path can also write a PDF file; it is not kept between calls.
    if (GetOptionTrimmed("PdfFile", v) && !v.empty()) {
        pdfFile = QString::fromStdString(ResolveFileName(v));
    }
}

// Prints to a PDF file written beside the target and put in its place whole.
void PrintToPdf(TPrintReport& r, const QString& file) {
    const QFileInfo info(file);
    // Under a name of its own, so two prints to one file never share a staged file.
    kx::io::StagedFile staged(file, kx::io::StagedFile::WriterCreates{});
    {
        // The inner scope destroys the printer before Commit, so the PDF output is closed before
        // the staged file goes into place. If Print throws, Commit is never reached.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(staged.Path());
        printer.setDocName(info.completeBaseName());
        r.Print(printer);
    }
    staged.Commit();
}

} // namespace

void ListPrintAction(TADOTableForm& t, const ActionParams& p) {
    if (RefusedDuringModalRun(p.Name())) {
        return;
    }
    TPrintReport& r = PrintReportOf(t);
    QString pdfFile;
    // The options are applied before the dialog, so they stay on the report even when the dialog
    // is cancelled.
    ApplyPrintOptions(r, p[2], pdfFile);
    EnsureApplication();
    ReportFailures([&] {
        std::unique_ptr<QPrinter> printer;
        // The dialog, job title and orientation are needed only for a real printer; Print sets the
        // orientation again in either case.
        if (pdfFile.isEmpty()) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setDocName(QString::fromStdString(t.TableName())); // the job's title
            printer->setPageOrientation(r.Landscape ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
            if (r.PrintDialog && CanShowDialogs()) {
                QPrintDialog dialog(printer.get(), QApplication::activeWindow());
                if (dialog.exec() != QDialog::Accepted) {
                    // Cancelling leaves the lambda before edits are committed or the grid is
                    // assigned, so nothing prints.
                    return;
                }
            }
        }
        // Pending edits are committed first, so the printed rows include them.
        t.CommitEdits(false);
        DataSet& ds = t.ADODataSet();
        // Print walks every record (in Layout and in the page loop); the guard returns to the
        // current record and re-enables controls afterwards, even when printing throws.
        ScanGuard scan(ds);
        r.DBGrid = &t.DBGrid();
        WaitCursor wait;
        if (printer) {
            r.Print(*printer);
        } else {
            PrintToPdf(r, pdfFile);
        }
    });
}

void ListAddHeaderAction(TADOTableForm& t, const ActionParams& p) {
    AddBound(t, p, true);
}

void ListAddFooterAction(TADOTableForm& t, const ActionParams& p) {
    AddBound(t, p, false);
}

void ListClearHeadersAndFootersAction(TADOTableForm& t, const ActionParams&) {
    PrintReportOf(t).ClearHeadersAndFooters();
}

} // namespace kx::plugin
