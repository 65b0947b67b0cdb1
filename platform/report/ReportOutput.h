// Drawing prepared pages: one page on a painter, and page ranges with copies
// on printers and PDF files.
#pragma once

#include "platform/report/PreparedReport.h"

#include <QList>
#include <QString>

#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace kx::report {

// Draws a page; the painter's unit must be one point with the origin at the
// paper's top-left corner.
void paintPage(QPainter& painter, const PreparedPage& page);

// Reads a range text: "" (all pages), "n" or "first-last". Pages are clamped
// to 1..pageCount; false for text of another form or a range with no page.
bool parsePageRange(const QString& text, int pageCount, int* first, int* last);

// The 0-based page indexes to output for a range and a number of copies,
// copy after copy (collated). Copies below 1 count as 1.
QList<int> outputPages(int first, int last, int copies);

// Called before each output page (0-based position, count); false cancels.
using OutputProgress = std::function<bool(int position, int count)>;

// Paints the pages onto a printer or PDF writer, each with its own paper size
// and orientation. False with *error filled when the device fails or the
// progress callback cancelled ("" then).
bool paintPages(const PreparedReport& report, QPagedPaintDevice* device, const QList<int>& pages,
                const OutputProgress& progress, QString* error);

// Writes the pages of a range (text as for parsePageRange), copies times, to a
// PDF file whose document title is title.
bool writePdf(const PreparedReport& report, const QString& path, const QString& range, int copies,
              QString* error, const QString& title = QString());

} // namespace kx::report
