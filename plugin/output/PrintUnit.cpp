/*
 * Lays out and prints a table's grid as a paginated list. Print checks the data, fills a Job with
 * the painter, printer and screen resolutions, margins, insets and header and footer heights in
 * printer pixels, then calls Layout to build columns_ from the visible grid columns. The page loop
 * then draws, for each page, the header lines, the heading row, as many data rows as fit, and the
 * footer lines. Header and footer entries are grouped by line index and have their &p, &n, &t and
 * &d placeholders filled in as they are drawn.
 */
#include "plugin/output/PrintUnit.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/DateTimeFormat.h"
#include "platform/dataset/FormatSettings.h"
#include "plugin/controls/KesBasicDBGrid.h"
#include "plugin/objects/TableGrid.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <cmath>
#include <stdexcept>

namespace kx::plugin {

using namespace kx::dataset;

struct TPrintReport::Job {
    QPrinter* printer = nullptr;
    QPainter painter;
    DataSet* ds = nullptr;
    QDateTime printTime;
    int pageWidth = 0, pageHeight = 0;
    // px and py are the printer's dots per inch; sx and sy are the screen's, kept at 96 when no
    // screen is found. Their ratios convert grid sizes given in screen pixels.
    double px = 0, py = 0, sx = 96, sy = 96;
    QColor lineColor = Qt::black;
    int lineWidth = 0;
    // Margins in printer pixels; bottom is later raised to also cover the footer area.
    int left = 0, right = 0, top = 0, bottom = 0;
    int insetX = 0, insetY = 0, gap = 0;
    int headerHeight = 0, footerHeight = 0;
    int headingHeight = 0, rowHeight = 0;
    int pageCount = 1;
    QFont reportFont;
};

namespace {

int Round(double v) {
    return int(std::lround(v));
}

QFont ReportFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    return f;
}

// The text a cell shows: memos their raw text, others their display text.
QString CellText(const Field& f) {
    // Memos show their raw text, because their display text need not be the content.
    return f.DataType() == ftMemo || f.DataType() == ftFmtMemo ? f.AsString() : f.DisplayText();
}

// The grid's fonts may be sized in screen pixels, which on a printer would
// shrink to a few printer pixels; they print at the size they show on screen.
QFont ForPrinter(QFont font, double screenDpi) {
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0 && screenDpi > 0) {
        // For example, a 12-pixel font on a 96 dpi screen becomes 12 × 72 / 96 = 9 points.
        font.setPointSizeF(font.pixelSize() * 72.0 / screenDpi);
    }
    return font;
}

QColor Resolved(const QColor& color, const QColor& fallback) {
    return color.isValid() ? color : fallback;
}

bool IsMemo(const Field* f) {
    return f && (f->DataType() == ftMemo || f->DataType() == ftFmtMemo);
}

QString ReplaceNoCase(QString text, const QString& find, const QString& with) {
    return text.replace(find, with, Qt::CaseInsensitive);
}

} // namespace

TPrintReport::TPrintReport(QObject* parent) : QObject(parent) {}

void TPrintReport::ClearHeadersAndFooters() {
    header_.clear();
    footer_.clear();
}

// The matching is case-insensitive, so "&P" works too. Time uses the long time format and date the
// short date format of the current format settings.
QString TPrintReport::ExpandPlaceholders(const QString& text, int page, int pageCount,
                                         const QDateTime& printTime) {
    const FormatSettings& fs = FormatSettings::Current();
    QString s = ReplaceNoCase(text, QStringLiteral("&p"), QString::number(page));
    s = ReplaceNoCase(s, QStringLiteral("&n"), QString::number(pageCount));
    s = ReplaceNoCase(s, QStringLiteral("&t"), FormatDateTime(fs.longTimeFormat, printTime, fs));
    s = ReplaceNoCase(s, QStringLiteral("&d"), FormatDateTime(fs.shortDateFormat, printTime, fs));
    return ReplaceNoCase(s, QStringLiteral("&&"), QStringLiteral("&"));
}

int TPrintReport::BoundsHeight(const std::vector<TBoundRec>& list, QPrinter& printer) {
    int highest = -1;
    for (const TBoundRec& b : list) {
        highest = std::max(highest, b.line);
    }
    int total = 0;
    for (int line = 0; line <= highest; ++line) {
        int h = 0;
        for (const TBoundRec& b : list) {
            if (b.line == line) {
                h = std::max(h, QFontMetrics(ToQFont(b.font), &printer).height());
            }
        }
        total += h;
    }
    return total;
}

void TPrintReport::Layout(Job& job) {
    columns_.clear();
    TableGrid& grid = *DBGrid;
    QPrinter& printer = *job.printer;
    // Grid fonts are converted with the screen's vertical dpi, so pixel-sized fonts keep their
    // on-screen size.
    const QFont titleFont = UseGridAttributes ? ForPrinter(grid.TitleFont, job.sy) : job.reportFont;
    const QFont dataFont = UseGridAttributes ? ForPrinter(grid.font(), job.sy) : job.reportFont;
    const QFontMetrics titleMetrics(titleFont, &printer);
    const QFontMetrics dataMetrics(dataFont, &printer);
    if (UseGridAttributes) {
        // The stored title height: a grid that hides its titles still
        // prints them at that height.
        job.headingHeight = int(grid.TitleRowHeight() * job.py / job.sy);
        // Grid heights are in screen pixels. For example, 20 at 96 screen dpi on a 600 dpi printer
        // gives 20 × 600 / 96 = 125.
        job.rowHeight = int(grid.RowHeight() * job.py / job.sy);
    } else {
        job.headingHeight = dataMetrics.height() + 2 * job.insetY;
        job.rowHeight = job.headingHeight;
    }
    // At least 1, since Print divides the usable height by the row height.
    job.headingHeight = std::max(job.headingHeight, 1);
    job.rowHeight = std::max(job.rowHeight, 1);
    auto look = [&](TColumnRect& c, const QColor& columnColor) {
        c.dataFont = dataFont;
        c.titleFont = titleFont;
        if (UseGridAttributes) {
            // A column's fill falls back to the grid colour, then to white.
            c.dataColor = Resolved(columnColor, Resolved(grid.Color, Qt::white));
            c.dataTextColor = Resolved(grid.FontColor, Qt::black);
            c.titleColor = Resolved(grid.FixedColor, Qt::lightGray);
            c.titleTextColor = Resolved(grid.TitleFontColor, Qt::black);
        }
    };
    // The number column takes the first grid column's colour, even when that column is hidden.
    const QColor firstColor = grid.Columns().empty() ? QColor() : grid.Columns()[0].color;
    const int count = job.ds->RecordCount();
    if (AutoNumerate) {
        TColumnRect c;
        c.number = true;
        c.caption = QStringLiteral("#");
        c.dataAlignment = c.titleAlignment = taCenter;
        look(c, firstColor);
        // The width allows one '9' per digit of the record count: 250 records give 3 digits. An
        // empty table counts as one digit.
        c.width = int(QString::number(std::max(count, 1)).size()) *
                      QFontMetrics(c.dataFont, &printer).horizontalAdvance(QLatin1Char('9')) +
                  2 * job.insetX;
        c.captionWidth = titleMetrics.horizontalAdvance(c.caption) + 2 * job.insetX;
        columns_.push_back(c);
    }
    for (size_t i = 0; i < grid.Columns().size(); ++i) {
        const GridColumn& gc = grid.Columns()[i];
        if (!gc.visible) {
            continue;
        }
        TColumnRect c;
        c.fieldName = gc.fieldName;
        c.caption = gc.title.isEmpty() ? gc.fieldName : gc.title;
        c.dataAlignment = gc.alignment;
        c.titleAlignment = gc.titleAlignment;
        look(c, gc.color);
        c.captionWidth = titleMetrics.horizontalAdvance(c.caption) + 2 * job.insetX;
        if (AutoCellWidth) {
            // With automatic widths a column starts at its caption width only when headings print;
            // the scan below then widens it.
            c.width = PrintColumnHeadings ? c.captionWidth : 0;
        } else {
            // Otherwise the grid's screen-pixel width is converted to printer pixels.
            c.width = int(gc.width * job.px / job.sx);
        }
        columns_.push_back(c);
    }
    if (AutoCellWidth) {
        // Fields are looked up once per column. A missing field gives nullptr, and that column
        // keeps its starting width.
        std::vector<Field*> fields;
        for (const TColumnRect& c : columns_) {
            fields.push_back(c.number ? nullptr : job.ds->FindField(c.fieldName));
        }
        // This scan moves the data set's current record, which is why callers guard the position.
        for (job.ds->First(); !job.ds->Eof(); job.ds->Next()) {
            for (size_t i = 0; i < columns_.size(); ++i) {
                if (fields[i]) {
                    const int w =
                        dataMetrics.horizontalAdvance(CellText(*fields[i])) + 2 * job.insetX;
                    columns_[i].width = std::max(columns_[i].width, w);
                }
            }
        }
    }
    // Placement from the left margin.
    const int limit = job.pageWidth - job.right;
    int x = job.left;
    long long sum = 0;
    bool overflow = false;
    // Columns are placed side by side. An overflowing last column is cut back to the right margin
    // if its caption still fits; any other overflow is only flagged.
    for (size_t i = 0; i < columns_.size(); ++i) {
        TColumnRect& c = columns_[i];
        c.left = x;
        c.right = x + c.width;
        if (c.right > limit) {
            const bool last = i + 1 == columns_.size();
            if (last && limit - c.left >= c.captionWidth) {
                c.right = limit;
                c.width = c.right - c.left;
            } else {
                overflow = true;
            }
        }
        sum += c.width;
        x = c.right;
    }
    const int printable = job.pageWidth - job.left - job.right;
    // Only with automatic widths: columns that overflow are shrunk, and columns narrower than the
    // page are stretched to fill it. For example, printable 4000 and sum 5000 give a factor of
    // 0.8.
    if (AutoCellWidth && sum > 0 && (overflow || sum < printable)) {
        size_t from = 0;
        int start = job.left;
        double factor = double(printable) / double(sum);
        // On overflow the number column keeps its width, and the remaining columns are scaled into
        // the space left after it.
        if (AutoNumerate && overflow && !columns_.empty()) {
            from = 1;
            start = columns_[0].right;
            const long long rest = sum - columns_[0].width;
            factor = rest > 0 ? double(printable - columns_[0].width) / double(rest) : 1.0;
        }
        for (size_t i = from; i < columns_.size(); ++i) {
            TColumnRect& c = columns_[i];
            c.width = int(c.width * factor);
            c.left = start;
            c.right = start + c.width;
            start = c.right;
        }
    }
}

void TPrintReport::DrawCell(Job& job, const QRect& r, const QFont& font, const QColor& fill,
                            const QColor& text, Alignment alignment, const QString& value,
                            bool wrap) {
    QPainter& p = job.painter;
    // The fill is inset by the line width, so it does not cover the grid lines.
    const QRect inner = r.adjusted(job.lineWidth, job.lineWidth, -job.lineWidth, -job.lineWidth);
    p.fillRect(inner, fill);
    const QRect textRect = r.adjusted(job.insetX, job.insetY, -job.insetX, -job.insetY);
    p.setFont(font);
    p.setPen(text);
    const int a =
        int(ToQtAlignment(alignment)) | (wrap ? int(Qt::AlignTop) | int(Qt::TextWordWrap)
                                              : int(Qt::AlignVCenter) | int(Qt::TextSingleLine));
    p.save();
    // The text rect is inset and clipped, so long values do not spill into neighbouring cells.
    // Memos wrap from the top; other values stay on one line, centred vertically.
    p.setClipRect(textRect);
    p.drawText(textRect, a, value);
    p.restore();
}

int TPrintReport::PrintBounds(Job& job, const std::vector<TBoundRec>& list, int y, int page) {
    int highest = -1;
    for (const TBoundRec& b : list) {
        highest = std::max(highest, b.line);
    }
    QPainter& p = job.painter;
    for (int line = 0; line <= highest; ++line) {
        int h = 0;
        for (const TBoundRec& b : list) {
            if (b.line != line) {
                continue;
            }
            const QFont font = ToQFont(b.font);
            const QFontMetrics fm(font, job.printer);
            const QString text = ExpandPlaceholders(b.text, page, job.pageCount, job.printTime);
            const int w = fm.horizontalAdvance(text);
            int x = job.left;
            // Right alignment ends the text at the right margin; centring uses the middle of the
            // printable width.
            if (b.alignment == taRightJustify) {
                x = job.pageWidth - job.right - w;
            } else if (b.alignment == taCenter) {
                x = job.left + (job.pageWidth - job.left - job.right) / 2 - w / 2;
            }
            p.setFont(font);
            p.setPen(b.color);
            // The rect is widened by the font's widest character, so the measured text is not
            // clipped at its end.
            p.drawText(QRect(x, y, w + fm.maxWidth(), fm.height()),
                       int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), text);
            h = std::max(h, fm.height());
        }
        // Each line index advances y by its tallest font, and the return value is the y just below
        // the last line.
        y += h;
    }
    return y;
}

int TPrintReport::PrintHeadingRow(Job& job, int y) {
    // Without headings but with grid lines, only a top border is drawn, and the row adds no
    // height.
    if (!PrintColumnHeadings && !PrintGridLines) {
        return y;
    }
    QPainter& p = job.painter;
    const int h = job.headingHeight;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const TColumnRect& c = columns_[i];
        if (PrintColumnHeadings) {
            DrawCell(job, QRect(c.left, y, c.width, h), c.titleFont, c.titleColor, c.titleTextColor,
                     c.titleAlignment, c.caption, false);
        }
        if (job.lineWidth > 0) {
            p.setPen(QPen(job.lineColor, job.lineWidth, Qt::SolidLine, Qt::SquareCap));
            if (PrintColumnHeadings) {
                if (i == 0) {
                    p.drawLine(c.left, y, c.left, y + h);
                }
                p.drawLine(c.left, y, c.right, y);
                p.drawLine(c.right, y, c.right, y + h);
                p.drawLine(c.left, y + h, c.right, y + h);
            } else {
                p.drawLine(c.left, y, c.right + 1, y);
            }
        }
    }
    return PrintColumnHeadings ? y + h : y;
}

void TPrintReport::PrintRow(Job& job, int y, int recordNumber) {
    QPainter& p = job.painter;
    const int h = job.rowHeight;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const TColumnRect& c = columns_[i];
        QString value;
        bool wrap = false;
        if (c.number) {
            value = QString::number(recordNumber);
        } else if (Field* f = job.ds->FindField(c.fieldName)) {
            value = CellText(*f);
            wrap = IsMemo(f);
        }
        DrawCell(job, QRect(c.left, y, c.width, h), c.dataFont, c.dataColor, c.dataTextColor,
                 c.dataAlignment, value, wrap);
        if (job.lineWidth > 0) {
            p.setPen(QPen(job.lineColor, job.lineWidth, Qt::SolidLine, Qt::SquareCap));
            // Only the first column draws a left edge. Each cell draws its own bottom and right
            // edges, so its top edge comes from the heading row or the row above.
            if (i == 0) {
                p.drawLine(c.left, y, c.left, y + h);
            }
            p.drawLine(c.left, y + h, c.right, y + h);
            p.drawLine(c.right, y, c.right, y + h);
        }
    }
}

void TPrintReport::Print(QPrinter& printer) {
    // The report needs a grid whose data set is open.
    if (!DBGrid || !DBGrid->GetDataSet() || !DBGrid->GetDataSet()->Active()) {
        throw std::runtime_error("The table has no open data to print.");
    }
    Job job;
    job.printer = &printer;
    job.ds = DBGrid->GetDataSet();
    job.reportFont = ReportFont();
    printer.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Full-page mode measures from the paper edge, so the margins below are the only ones applied.
    printer.setFullPage(true);
    const QDateTime now = QDateTime::currentDateTime();
    job.printTime = QDateTime(now.date(), now.time(), Qt::UTC);
    // A failed begin throws before the try block, so end is not called for a painter that never
    // started.
    if (!job.painter.begin(&printer)) {
        throw std::runtime_error("The printer could not be started.");
    }
    try {
        job.pageWidth = printer.width();
        job.pageHeight = printer.height();
        job.px = printer.logicalDpiX();
        job.py = printer.logicalDpiY();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            job.sx = screen->logicalDotsPerInchX();
            job.sy = screen->logicalDotsPerInchY();
        }
        // One screen pixel in printer pixels, at least 1: 600 / 96 rounds to 6.
        const int thin = std::max(1, Round(job.px / job.sx));
        if (UseGridAttributes) {
            job.lineColor = Resolved(DBGrid->GridLineColor, Qt::black);
            job.lineWidth =
                PrintGridLines ? std::max(thin, Round(DBGrid->GridLineWidth * job.px / job.sx)) : 0;
        } else {
            job.lineColor = Qt::black;
            job.lineWidth = PrintGridLines ? thin : 0;
        }
        // Margins are in inches: 0.5 at 600 dpi is 300 printer pixels.
        job.left = Round(double(LeftMargin) * job.px);
        job.right = Round(double(RightMargin) * job.px);
        job.top = Round(double(TopMargin) * job.py);
        job.bottom = Round(double(BottomMargin) * job.py);
        // Cell insets are 0.04 inch horizontally and 0.01 inch vertically; the gap is 0.1 inch.
        job.insetX = Round(0.04 * job.px);
        job.insetY = Round(0.01 * job.py);
        job.gap = Round(0.1 * job.py);
        job.headerHeight = BoundsHeight(header_, printer);
        job.footerHeight = BoundsHeight(footer_, printer);
        if (job.footerHeight > 0) {
            // The footer's space is reserved above the bottom margin, so rows stop above it and
            // the footer is drawn starting at limit plus gap.
            job.bottom += job.gap + job.footerHeight;
        }
        Layout(job);

        // Rows per page as the loop below places them, so that &n is right.
        const int firstRowY =
            job.top + job.headerHeight + job.gap + (PrintColumnHeadings ? job.headingHeight : 0);
        const int limit = job.pageHeight - job.bottom;
        // For example, limit 6000, first row at 1000 and row height 125 give 40 rows per page, and
        // 100 records give 3 pages.
        const int perPage = std::max(1, (limit - firstRowY) / job.rowHeight);
        const int count = job.ds->RecordCount();
        job.pageCount = std::max(1, (count + perPage - 1) / perPage);

        int page = 1;
        auto startPage = [&]() {
            int y = PrintBounds(job, header_, job.top, page) + job.gap;
            return PrintHeadingRow(job, y);
        };
        auto printFooter = [&]() { PrintBounds(job, footer_, limit + job.gap, page); };
        int y = startPage();
        int number = 1;
        for (job.ds->First(); !job.ds->Eof();) {
            PrintRow(job, y, number);
            ++number;
            y += job.rowHeight;
            // The record advances before the page check, so a new page starts only when another
            // record follows and no empty trailing page is printed.
            job.ds->Next();
            if (!job.ds->Eof() && (y + job.rowHeight > limit)) {
                printFooter();
                ++page;
                if (ONNextPageEvent) {
                    // The listener receives the new page number before that page begins.
                    ONNextPageEvent(*this, page);
                }
                if (!printer.newPage()) {
                    throw std::runtime_error("The printer could not start a new page.");
                }
                y = startPage();
            }
        }
        printFooter();
    } catch (...) {
        // On any failure the painter is ended before rethrowing, so the printer is released; the
        // result of end is not checked here.
        job.painter.end();
        throw;
    }
    if (!job.painter.end()) {
        throw std::runtime_error("The printer could not finish the document.");
    }
}

} // namespace kx::plugin
