/*
 * Paints the grid's glyphs and indicator images with QPainter into transparent ARGB images. They
 * are built on the first request inside function-local statics and returned by reference for the
 * rest of the process; an index out of range falls back to image 0.
 */
#include "plugin/controls/GridGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace kx::plugin {

namespace {

QImage Blank(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A small labelled box, the look of the field-kind glyphs.
QImage LabelGlyph(const char* label) {
    QImage img = Blank(24, 13);
    QPainter p(&img);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(255, 255, 224));
    // With a one-pixel pen the outline covers 24 by 13 pixels, the whole image, which is why the
    // rectangle is one smaller in each direction.
    p.drawRect(0, 0, 23, 12);
    QFont f("Arial");
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 13), Qt::AlignCenter, label);
    return img;
}

QImage CheckBox(bool checked) {
    QImage img = Blank(13, 13);
    QPainter p(&img);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::white);
    p.drawRect(0, 0, 12, 12);
    if (checked) {
        QPen pen(Qt::black, 2);
        p.setPen(pen);
        // The check mark is a two-pixel black polyline through three points inside the box.
        p.drawPolyline(QPolygon({QPoint(3, 6), QPoint(5, 9), QPoint(10, 3)}));
    }
    return img;
}

QImage Triangle(bool down, int w, int h, const QColor& c) {
    QImage img = Blank(w, h);
    QPainter p(&img);
    // Antialiasing is off so the small triangle keeps hard pixel edges. For a 9 by 8 triangle
    // pointing down the corners are (0,1), (8,1) and (4,6).
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygon poly =
        down ? QPolygon({QPoint(0, 1), QPoint(w - 1, 1), QPoint((w - 1) / 2, h - 2)})
             : QPolygon({QPoint((w - 1) / 2, 1), QPoint(w - 1, h - 2), QPoint(0, h - 2)});
    p.drawPolygon(poly);
    return img;
}

} // namespace

const QImage& GridGlyph(int index) {
    static const std::array<QImage, 12> glyphs = [] {
        std::array<QImage, 12> g;
        g[giBlob] = LabelGlyph("BLOB");
        g[giMemo] = LabelGlyph("MEMO");
        g[giPicture] = LabelGlyph("PICT");
        g[giOle] = LabelGlyph("OLE");
        g[giObject] = LabelGlyph("OBJ");
        g[giData] = LabelGlyph("DATA");
        g[giNotEmpty] = LabelGlyph("...");
        g[giSortDown] = Triangle(true, 9, 8, QColor(64, 64, 64));
        g[giSortUp] = Triangle(false, 9, 8, QColor(64, 64, 64));
        g[giChecked] = CheckBox(true);
        g[giUnchecked] = CheckBox(false);
        g[giPopup] = Triangle(true, 7, 5, Qt::black);
        return g;
    }();
    // Any index outside 0 to 11 gives the BLOB glyph.
    return glyphs[size_t(index < 0 || index > 11 ? 0 : index)];
}

const QImage& IndicatorImage(int index) {
    static const std::array<QImage, 3> images = [] {
        std::array<QImage, 3> g;
        g[0] = Blank(6, 9);
        {
            // Each painter lives in its own block, so it has finished on its image before the next
            // image is filled.
            QPainter p(&g[0]);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(5, 4), QPoint(0, 8)}));
        }
        g[1] = Blank(6, 9);
        {
            QPainter p(&g[1]);
            p.setPen(Qt::black);
            p.drawLine(1, 0, 4, 0);
            p.drawLine(2, 0, 2, 8);
            p.drawLine(1, 8, 4, 8);
        }
        g[2] = Blank(7, 7);
        {
            QPainter p(&g[2]);
            p.setPen(Qt::black);
            p.drawLine(3, 0, 3, 6);
            p.drawLine(0, 3, 6, 3);
            p.drawLine(1, 1, 5, 5);
            p.drawLine(5, 1, 1, 5);
        }
        return g;
    }();
    return images[size_t(index < 0 || index > 2 ? 0 : index)];
}

} // namespace kx::plugin
