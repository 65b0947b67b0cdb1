// Prepared pages: what preparation produces and what the preview, printing
// and PDF output draw. Positions are points on the paper.
#pragma once

#include "platform/report/ReportModel.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointF>

namespace kx::report {

struct PreparedLine {
    QString text;
    QPointF origin; // left end of the baseline
};

struct PreparedItem {
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;
    QColor fill;
    int frame = FrameNone;
    double frameWidth = 1;
    QColor frameColor;
    // Text
    FontSpec font;
    QColor color;
    QList<PreparedLine> lines;
    bool clip = false;
    // Picture: the image and where it lands inside rect
    QImage image;
    QRectF imageRect;
    // Line
    double lineWidth = 1;
    QColor lineColor;
};

struct PreparedPage {
    QSizeF paperSize; // portrait size
    bool landscape = false;
    int paperCode = 1;
    QList<PreparedItem> items;

    QSizeF orientedSize() const {
        return landscape ? QSizeF(paperSize.height(), paperSize.width()) : paperSize;
    }
};

struct PreparedReport {
    QList<PreparedPage> pages;
    QDateTime preparedAt; // when preparation started

    int pageCount() const { return static_cast<int>(pages.size()); }
};

} // namespace kx::report
