// TPrintReport: prints a table window's rows as a plain ruled list laid out
// from its grid's visible columns, with optional record numbers, column
// headings, grid lines, and header and footer lines that may carry the page
// number (&p), the page count (&n), the time (&t) and the date (&d).
//
//   TPrintReport r;
//   r.DBGrid = &table.DBGrid();
//   r.AddHeader(0, "Page &p of &n", font, Qt::black, taLeftJustify);
//   r.Print(printer);  // throws std::runtime_error when the job fails
#pragma once

#include "platform/dataset/Field.h"
#include "plugin/base/Fonts.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QPainter;
class QPrinter;

namespace kx::plugin {

class TableGrid;

// One header or footer text.
struct TBoundRec {
    int line = 0; // 0-based
    QString text;
    FontSpec font;
    QColor color = Qt::black;
    kx::dataset::Alignment alignment = kx::dataset::taLeftJustify;
};

// One printed column.
struct TColumnRect {
    int left = 0, right = 0, top = 0, width = 0, captionWidth = 0;
    kx::dataset::Alignment dataAlignment = kx::dataset::taLeftJustify;
    kx::dataset::Alignment titleAlignment = kx::dataset::taLeftJustify;
    QFont dataFont, titleFont;
    QColor dataColor = Qt::white, titleColor = Qt::white;
    QColor dataTextColor = Qt::black, titleTextColor = Qt::black;
    QString caption;
    QString fieldName;
    bool number = false; // the record-number column
};

class TPrintReport : public QObject {
public:
    explicit TPrintReport(QObject* parent = nullptr);

    TableGrid* DBGrid = nullptr;
    std::function<void(TPrintReport& sender, int page)> ONNextPageEvent;
    bool Landscape = false;
    bool AutoNumerate = false;
    bool AutoCellWidth = true;
    bool PrintDialog = true;
    bool PrintGridLines = true;
    bool PrintColumnHeadings = true;
    bool UseGridAttributes = false;
    long double LeftMargin = 0.25, RightMargin = 0.25; // inches
    long double TopMargin = 0.5, BottomMargin = 0.5;

    // Adds a header (footer) entry; line is 0-based.
    void AddHeader(const TBoundRec& entry) { header_.push_back(entry); }
    void AddFooter(const TBoundRec& entry) { footer_.push_back(entry); }
    void ClearHeadersAndFooters();
    const std::vector<TBoundRec>& Header() const { return header_; }
    const std::vector<TBoundRec>& Footer() const { return footer_; }

    // Prints every record of the grid's data set on the printer, which is
    // set up already (queue or file); orientation is set here. The data
    // set's position is left on its last record (callers restore it).
    // Throws std::runtime_error when the printer cannot be started or a
    // value cannot be read.
    void Print(QPrinter& printer);

    // The text of a header or footer entry with its placeholders filled.
    static QString ExpandPlaceholders(const QString& text, int page, int pageCount,
                                      const QDateTime& printTime);

private:
    struct Job;
    void Layout(Job& job);
    int PrintBounds(Job& job, const std::vector<TBoundRec>& list, int y, int page);
    int PrintHeadingRow(Job& job, int y);
    void PrintRow(Job& job, int y, int recordNumber);
    void DrawCell(Job& job, const QRect& r, const QFont& font, const QColor& fill,
                  const QColor& text, kx::dataset::Alignment alignment, const QString& value,
                  bool wrap);
    static int BoundsHeight(const std::vector<TBoundRec>& list, QPrinter& printer);

    std::vector<TBoundRec> header_, footer_;
    std::vector<TColumnRect> columns_;
};

} // namespace kx::plugin
