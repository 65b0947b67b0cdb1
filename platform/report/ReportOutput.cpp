/*
 * Turns prepared pages into output. paintPage draws one page's items in list order on a painter
 * already in points. paintPages drives a paged device through a list of page indexes, setting each
 * page's paper and orientation before its newPage and scaling device units to points.
 * parsePageRange and outputPages turn the user's range text and copy count into that index list.
 * writePdf chains them, painting into a staged file that replaces the target only after the PDF is
 * complete.
 */
#include "platform/report/ReportOutput.h"

#include "platform/io/FileError.h"
#include "platform/io/StagedFile.h"
#include "platform/report/TextMeasure.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>

namespace kx::report {

namespace {

void drawFrame(QPainter& p, const PreparedItem& it) {
    // Nothing is drawn when no side is flagged or the width is not positive.
    if (it.frame == FrameNone || it.frameWidth <= 0) {
        return;
    }
    QPen pen(it.frameColor.isValid() ? it.frameColor : QColor(Qt::black));
    pen.setWidthF(it.frameWidth);
    // Square caps extend each side half the pen width past its ends, so neighbouring sides meet in
    // closed corners.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QRectF& r = it.rect;
    if (it.frame & FrameLeft) {
        p.drawLine(r.topLeft(), r.bottomLeft());
    }
    if (it.frame & FrameTop) {
        p.drawLine(r.topLeft(), r.topRight());
    }
    if (it.frame & FrameRight) {
        p.drawLine(r.topRight(), r.bottomRight());
    }
    if (it.frame & FrameBottom) {
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

QPageLayout layoutFor(const PreparedPage& page) {
    // Zero margins put the painter's origin at the paper's corner, matching the preparer's
    // coordinates; FuzzyMatch lets a size close to a standard one use that standard page size.
    return QPageLayout(
        QPageSize(page.paperSize, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
        page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Point);
}

} // namespace

void paintPage(QPainter& p, const PreparedPage& page) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem& it : page.items) {
        // The fill is drawn under the content; a line's rect only describes its extent, so lines
        // get no fill.
        if (it.fill.isValid() && it.kind != ObjectKind::Line) {
            p.fillRect(it.rect, it.fill);
        }
        switch (it.kind) {
        case ObjectKind::Text: {
            if (it.lines.isEmpty()) {
                break;
            }
            p.save();
            // Only items the preparer marked (fixed-size text boxes) are clipped; the clip is
            // undone by the restore below.
            if (it.clip) {
                p.setClipRect(it.rect);
            }
            p.setFont(TextMeasure::drawingFont(it.font, p.device()));
            p.setPen(it.color.isValid() ? it.color : QColor(Qt::black));
            for (const PreparedLine& l : it.lines) {
                // Each origin is a baseline point computed by the preparer, so no alignment
                // happens here.
                p.drawText(l.origin, l.text);
            }
            p.restore();
            break;
        }
        case ObjectKind::Picture:
            if (!it.image.isNull() && !it.imageRect.isEmpty()) {
                p.drawImage(it.imageRect, it.image);
            }
            break;
        case ObjectKind::Line: {
            QPen pen(it.lineColor.isValid() ? it.lineColor : QColor(Qt::black));
            pen.setWidthF(it.lineWidth);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            const QRectF& r = it.rect;
            // Height 0 gives a horizontal line, width 0 a vertical one, and anything else the
            // diagonal from top-left to bottom-right; a 100 × 0 rect draws across its top.
            p.drawLine(r.topLeft(), r.height() == 0  ? r.topRight()
                                    : r.width() == 0 ? r.bottomLeft()
                                                     : r.bottomRight());
            break;
        }
        // A rectangle consists only of its fill and frame.
        case ObjectKind::Rectangle:
            break;
        }
        // The frame is drawn last, so it lies over the fill and content.
        drawFrame(p, it);
    }
    p.restore();
}

bool parsePageRange(const QString& text, int pageCount, int* first, int* last) {
    const QString t = text.trimmed();
    // Empty text means all pages, which fails only for a report with no pages.
    if (t.isEmpty()) {
        *first = 1;
        *last = pageCount;
        return pageCount > 0;
    }
    // Applied to the trimmed text: digits, optionally followed by a hyphen and digits, with spaces
    // allowed around the hyphen.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\s*(?:-\\s*(\\d+))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch()) {
        return false;
    }
    int a = m.captured(1).toInt();
    int b = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
    // With 10 pages, "0-3" becomes 1..3 and "5-99" becomes 5..10, while "12" gives a = 12 and b =
    // 10 and is refused.
    a = std::max(a, 1);
    b = std::min(b, pageCount);
    if (a > b) {
        return false;
    }
    *first = a;
    *last = b;
    return true;
}

QList<int> outputPages(int first, int last, int copies) {
    QList<int> pages;
    // With first 2, last 3 and copies 2, the result is 1, 2, 1, 2 as 0-based indexes.
    for (int c = 0; c < std::max(copies, 1); ++c) {
        for (int i = first; i <= last; ++i) {
            pages.append(i - 1);
        }
    }
    return pages;
}

bool paintPages(const PreparedReport& report, QPagedPaintDevice* device, const QList<int>& pages,
                const OutputProgress& progress, QString* error) {
    // An empty list paints nothing, leaves the device untouched and counts as success.
    if (pages.isEmpty()) {
        return true;
    }
    // All indexes are checked before the painter starts, so a bad index never leaves a
    // half-started job.
    for (int index : pages) {
        if (index < 0 || index >= report.pageCount()) {
            *error = QStringLiteral("Page %1 is not in the report.").arg(index + 1);
            return false;
        }
    }
    // The first page's layout has to be set before begin; later pages set theirs before newPage.
    device->setPageLayout(layoutFor(report.pages[pages.first()]));
    QPainter painter;
    if (!painter.begin(device)) {
        *error = QStringLiteral("The printer could not be started.");
        return false;
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (progress && !progress(static_cast<int>(i), static_cast<int>(pages.size()))) {
            // A cancelled print job is dropped rather than sent half done.
            if (auto* printer = dynamic_cast<QPrinter*>(device)) {
                printer->abort();
            }
            painter.end();
            // An empty error lets callers tell a cancellation apart from a device failure.
            error->clear();
            return false;
        }
        const PreparedPage& page = report.pages[pages[i]];
        if (i > 0) {
            device->setPageLayout(layoutFor(page));
            if (!device->newPage()) {
                painter.end();
                *error = QStringLiteral("The printer could not start a new page.");
                return false;
            }
        }
        painter.resetTransform();
        // Resetting each page keeps the scale from accumulating; for the PDF writer at 1200 dpi a
        // point becomes 1200 / 72 ≈ 16.67 device units.
        painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
        paintPage(painter, page);
    }
    if (!painter.end()) {
        *error = QStringLiteral("The printer could not finish the document.");
        return false;
    }
    return true;
}

bool writePdf(const PreparedReport& report, const QString& path, const QString& range, int copies,
              QString* error, const QString& title) {
    int first = 0, last = 0;
    // Checked first, so an empty report gets this message rather than the range message.
    if (report.pageCount() == 0) {
        *error = QStringLiteral("The report has no pages.");
        return false;
    }
    if (!parsePageRange(range, report.pageCount(), &first, &last)) {
        *error = QStringLiteral("\"%1\" is not a page range of this report.").arg(range);
        return false;
    }
    // A file that cannot be written is refused as before; opening it to
    // append leaves it as it is.
    if (QFileInfo::exists(path)) {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(path, probe.errorString());
            return false;
        }
    }
    // The old PDF stays as it is until the new one is complete.
    try {
        // The staged file keeps the old PDF's mode when it takes its place.
        io::StagedFile staged(path, io::StagedFile::WriterCreates{});
        {
            // The writer lives in its own scope so that it finishes and closes the staged file
            // before Commit.
            QPdfWriter writer(staged.Path());
            writer.setResolution(1200);
            writer.setCreator(QStringLiteral("Kestrom report engine"));
            writer.setTitle(title);
            // No progress callback is passed, so a PDF export cannot be cancelled.
            if (!paintPages(report, &writer, outputPages(first, last, copies), {}, error)) {
                return false;
            }
        }
        // Reached only when painting succeeded, so a failed export never replaces an existing
        // file.
        staged.Commit();
    } catch (const io::FileError& e) {
        *error = e.message();
        return false;
    }
    return true;
}

} // namespace kx::report
