// KesBasicDBGrid: painting the lines, titles, indicator and cells.
#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "plugin/base/BlobTag.h"
#include "plugin/controls/GridGlyphs.h"
#include "plugin/controls/KesBasicDBGridInternal.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Under a mirrored painter, draws upright inside r while alive: the place is
// mirrored, the pixels are not.
class Upright {
public:
    // Maps x to (left+right+1)-x, which swaps r's edges. For r spanning x=10..29, x=10 maps to 30
    // and x=30 maps to 10. On an already mirrored painter, this makes images and text come out
    // unmirrored at the mirrored place.
    Upright(QPainter& p, const QRect& r, bool on) : p_(p), on_(on) {
        if (on_) {
            p_.save();
            p_.translate(r.left() + r.right() + 1, 0);
            p_.scale(-1, 1);
        }
    }
    ~Upright() {
        if (on_) {
            p_.restore();
        }
    }

private:
    QPainter& p_;
    bool on_;
};

// Left and right alignment swap places in right-to-left mode.
int VisualAlign(Qt::Alignment a, bool rtl) {
    if (rtl) {
        if (a & Qt::AlignLeft) {
            a = (a & ~Qt::AlignLeft) | Qt::AlignRight;
        } else if (a & Qt::AlignRight) {
            a = (a & ~Qt::AlignRight) | Qt::AlignLeft;
        }
    }
    // AlignAbsolute makes Qt take Left and Right literally instead of flipping them by layout
    // direction, since the swap has already been done here.
    return int(a | Qt::AlignAbsolute);
}

} // namespace

// ------------------------------------------------------------------ painting

void KesBasicDBGrid::FillGradient(QPainter& p, const QRect& r, const QColor& top,
                                  const QColor& bottom) {
    // Heights 0 and 1 get a plain fill, because the loop divides by h-1.
    const int h = r.height();
    if (h <= 1) {
        p.fillRect(r, top);
        return;
    }
    const int tr = top.red(), tg = top.green(), tb = top.blue();
    const int br = bottom.red(), bg = bottom.green(), bb = bottom.blue();
    for (int y = 0; y < h; ++y) {
        // c counts down from h-1 on the top line to 0 on the bottom one, so the first line is top
        // and the last is bottom. For example, h=3 with red going from 200 to 100 gives lines of
        // 200, 150 and 100.
        const int c = h - 1 - y;
        const QColor col(br + c * (tr - br) / (h - 1), bg + c * (tg - bg) / (h - 1),
                         bb + c * (tb - bb) / (h - 1));
        p.fillRect(QRect(r.left(), r.top() + y, r.width(), 1), col);
    }
}

void KesBasicDBGrid::FillCell(QPainter& p, const QRect& r, const QColor& c1, const QColor& c2,
                              bool selected) {
    // Without a background picture, a cell is a plain fill, or a gradient when a distinct valid
    // second colour is given.
    if (background_.isNull() || background_.width() == 0 || background_.height() == 0) {
        if (!c2.isValid() || c2 == c1) {
            p.fillRect(r, c1);
        } else {
            FillGradient(p, r, c1, c2);
        }
        return;
    }
    const QSize size = viewport()->size();
    // The picture is tiled once into a cache the size of the viewport, rebuilt only when that size
    // changes. Each cell copies its own rectangle from it, so the tiling lines up across cells.
    if (backgroundCache_.size() != size) {
        backgroundCache_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        QPainter bp(&backgroundCache_);
        bp.drawTiledPixmap(QRect(QPoint(0, 0), size), QPixmap::fromImage(background_));
    }
    // Unselected cells show the picture alone. Selected cells draw their colours first, then the
    // picture on top at 60/255 opacity.
    if (!selected) {
        p.drawImage(r.topLeft(), backgroundCache_, r);
    } else {
        if (!c2.isValid() || c2 == c1) {
            p.fillRect(r, c1);
        } else {
            FillGradient(p, r, c1, c2);
        }
        p.save();
        p.setOpacity(60.0 / 255.0);
        p.drawImage(r.topLeft(), backgroundCache_, r);
        p.restore();
    }
}

void KesBasicDBGrid::paintEvent(QPaintEvent* e) {
    // Double-buffered: the whole grid into an image, then one copy.
    QImage buffer(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter bp(&buffer);
        if (RightToLeft()) {
            // The grid is laid out from the right: mirrored while painting.
            bp.translate(viewport()->width(), 0);
            bp.scale(-1, 1);
        }
        PaintGrid(bp, VisualRect(e->rect()));
    }
    QPainter p(viewport());
    // Only the exposed rectangle of the buffer is copied to the viewport.
    p.drawImage(e->rect().topLeft(), buffer, e->rect());
}

void KesBasicDBGrid::PaintGrid(QPainter& p, const QRect& update) {
    const ColumnGeometry geometry(*this);
    // Everything outside the cells shows Color (or the picture).
    FillCell(p, QRect(QPoint(0, 0), viewport()->size()), Color, Color, false);
    DrawLines(p);
    const int rows = link_->RecordCount();
    const QRect selection = CellRect(selectedIndex_, LinkActive() ? link_->ActiveRecord() : -2);
    // Which rows a multi-selection holds, looked up once per row.
    paintRowSelected_.assign(size_t(qMax(0, rows)), false);
    if (!selectedRows_.empty() && MultiSelect()) {
        for (int row = 0; row < rows; ++row) {
            paintRowSelected_[size_t(row)] = RowSelected(RowBookmark(row));
        }
    }
    const int frozen = FrozenRight();
    // Row -1, the titles, is painted only with dgTitles, and column -1 is the indicator. The lines
    // are already drawn, and they lie outside the cell rectangles, so the cells do not cover them.
    for (int row = (Options & dgTitles) ? -1 : 0; row < rows; ++row) {
        for (int column = -1; column < int(columns_.size()); ++column) {
            const QRect r = CellRect(column, row);
            if (r.isEmpty() || !r.intersects(update)) {
                continue;
            }
            const bool scrolls = column >= FixedCols;
            // Scrolling columns wholly left of the frozen edge are skipped. Partly hidden ones are
            // clipped to start at that edge, so they never paint over the fixed columns.
            if (scrolls && r.right() < frozen) {
                continue;
            }
            p.save();
            if (scrolls) {
                p.setClipRect(QRect(frozen, 0, viewport()->width() - frozen, viewport()->height()));
            }
            p.setFont(font());
            const bool fixed = column < 0 || row < 0;
            // fixed means an indicator or title cell. Only a data cell whose rectangle equals the
            // valid selection rectangle is drawn as selected.
            DrawCell(p, column, row, fixed, !fixed && r == selection && selection.isValid());
            p.restore();
        }
    }
    // Where a dragged column title would land.
    const int from = DraggedColumn(), to = DragTarget();
    // The drop marker is a 3-pixel bar on the target's left edge when moving left, or on its right
    // edge when moving right. For example, a target spanning 100..179 with a move to the right
    // gives a bar over 179..181.
    if (from >= 0 && to >= 0 && to != from) {
        const QRect t = CellRect(to, -1);
        const int x = to < from ? t.left() : t.right() + 1;
        p.fillRect(QRect(x - 1, 0, 3, viewport()->height()), HighlightColor);
    }
}

void KesBasicDBGrid::DrawLines(QPainter& p) {
    // Each cell gets a line under its bottom and one right of its right edge, outside its
    // rectangle. The horizontal line is lineV longer so the crossing is filled.
    const int lineH = RowLineWidth();
    const int lineV = (Options & dgColLines) ? GridLineWidth : 0;
    if (lineH <= 0 && lineV <= 0) {
        return;
    }
    const int rows = link_->RecordCount();
    const int frozen = FrozenRight();
    for (int row = (Options & dgTitles) ? -1 : 0; row < rows; ++row) {
        for (int column = -1; column < int(columns_.size()); ++column) {
            const QRect r = CellRect(column, row);
            if (r.isEmpty()) {
                continue;
            }
            p.save();
            // Lines of scrolling columns are clipped at the frozen edge in the same way as their
            // cells.
            if (column >= FixedCols) {
                p.setClipRect(QRect(frozen, 0, viewport()->width() - frozen, viewport()->height()));
            }
            if (lineH > 0) {
                p.fillRect(QRect(r.left(), r.bottom() + 1, r.width() + lineV, lineH),
                           GridLineColor);
            }
            if (lineV > 0) {
                p.fillRect(QRect(r.right() + 1, r.top(), lineV, r.height()), GridLineColor);
            }
            p.restore();
        }
    }
}

bool KesBasicDBGrid::IsBooleanCell(Field* f) const {
    // Nothing is a boolean cell without BooleanEditor. ftBoolean always is; small-integer, integer
    // and word fields are only when IsBooleanField is set and says so.
    if (!f || !BooleanEditor) {
        return false;
    }
    const FieldKind k = f->DataType();
    if (k == ftBoolean) {
        return true;
    }
    return (k == ftSmallInt || k == ftInteger || k == ftWord) && IsBooleanField &&
           IsBooleanField(f);
}

int KesBasicDBGrid::GlyphIndex(Field* f) const {
    // -1 means no glyph, so text is drawn instead. A null integer boolean shows no glyph, while a
    // null ftBoolean shows unchecked.
    if (!ShowGlyphs || !f) {
        return -1;
    }
    const FieldKind k = f->DataType();
    if ((k == ftSmallInt || k == ftInteger || k == ftWord) && IsBooleanCell(f)) {
        if (f->IsNull()) {
            return -1;
        }
        return f->AsLargeInt() != 0 ? giChecked : giUnchecked;
    }
    if (k == ftBoolean) {
        if (!BooleanEditor) {
            return -1;
        }
        return !f->IsNull() && f->AsBoolean() ? giChecked : giUnchecked;
    }
    switch (k) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
        return giBlob;
    case ftMemo:
    case ftFmtMemo:
        // Memos get a glyph only when ShowMemos is off; otherwise their text is drawn.
        return ShowMemos ? -1 : giMemo;
    case ftPicture:
        return giPicture;
    case ftParadoxOle:
    case ftDBaseOle:
        return giOle;
    case ftCursor:
    case ftReference:
    case ftDataSet:
        return giData;
    default:
        return -1;
    }
}

bool KesBasicDBGrid::DrawBlobPicture(QPainter& p, const Field& field, const QRect& r,
                                     QString* error) {
    const QByteArray blob = field.AsBytes();
    const BlobContent content = InspectBlob(blob);
    // An empty blob, or content with no bytes after its start, gets a fill with the painter's
    // brush and returns false. The picture bytes run from content.start up to content.length,
    // taken as an end offset.
    if (blob.isEmpty() || content.length <= content.start) {
        p.fillRect(r, p.brush());
        return false;
    }
    const QImage img =
        pictures_.Picture(blob.mid(content.start, content.length - content.start), error);
    if (img.isNull()) {
        p.fillRect(r, p.brush());
        return false;
    }
    // Images larger than the cell less 3 pixels per side are scaled down with their aspect kept,
    // and smaller ones keep their size; either way the image is centred. For example, a 200x100
    // image in an 80x40 cell (74x34 area) becomes 68x34.
    const QRect area = r.adjusted(3, 3, -3, -3);
    QSize size = img.size();
    if (size.width() > area.width() || size.height() > area.height()) {
        size.scale(area.size(), Qt::KeepAspectRatio);
    }
    const QRect target(r.left() + (r.width() - size.width()) / 2,
                       r.top() + (r.height() - size.height()) / 2, size.width(), size.height());
    p.drawImage(target, img);
    return true;
}

void KesBasicDBGrid::DrawCell(QPainter& p, int column, int row, bool fixed, bool selected) {
    const QRect r = CellRect(column, row);
    const bool pressed =
        row < 0 && column >= 0 && TitleButtons && titleDown_ && pressedTitle_ == column;
    if (column < 0) {
        // Indicator.
        if (row < 0 && FixedColor != FixedColor2) {
            FillCell(p, r, FixedColor, FixedColor2, false);
        } else {
            FillCell(p, r, FixedColor2, FixedColor2, false);
        }
        if (row >= 0 && LinkActive() && row == link_->ActiveRecord()) {
            const DataSetState s = GetDataSet()->State();
            // Image 1 is shown in edit state, 2 in insert state and 0 otherwise.
            const QImage& img = IndicatorImage(s == dsEdit ? 1 : s == dsInsert ? 2 : 0);
            // The image sits 2 pixels from the cell's right edge, 3 in right-to-left, and is
            // centred vertically.
            const QRect target(QPoint(r.right() + 1 - 2 - (RightToLeft() ? 1 : 0) - img.width(),
                                      r.top() + (r.height() - img.height()) / 2),
                               img.size());
            Upright upright(p, target, RightToLeft());
            p.drawImage(target.topLeft(), img);
        }
    } else if (row < 0) {
        DrawTitle(p, column, r);
    } else {
        const GridColumn& col = columns_[size_t(column)];
        // Rows beyond the flag vector count as not multi-selected.
        const bool rowSelected =
            row < int(paintRowSelected_.size()) && paintRowSelected_[size_t(row)];
        // The link is put on the painted row so the field reads that row's values.
        ActiveRecordScope scope(*link_, row);
        const bool current = LinkActive() && row == link_->ActiveRecord();
        // Highlighting is decided in order. The selected cell, or the whole current row with
        // dgRowSelect, is highlighted. The selected cell loses it without focus (and without
        // dgAlwaysShowSelection) or while editing, unless row select keeps the current row lit.
        // Multi-selected rows always highlight.
        bool highlight = selected;
        if ((Options & dgRowSelect) && current) {
            highlight = true;
        }
        if (selected && !((hasFocus() || (Options & dgAlwaysShowSelection)) && !EditorMode())) {
            highlight = (Options & dgRowSelect) && current;
        }
        if (rowSelected) {
            highlight = true; // drawn like the selected cell
        }
        QColor bg = col.color.isValid() ? col.color : Color;
        QColor second;
        QColor fontColor = FontColor;
        // Fixed columns always take FixedColor. Other columns on odd row indexes take the
        // alternate colours when those are set.
        if (column < FixedCols) {
            bg = FixedColor;
        } else if (row % 2 == 1) {
            if (AlternateRowColor.isValid() && AlternateRowColor != Color) {
                bg = AlternateRowColor;
            }
            if (AlternateRowFontColor.isValid()) {
                fontColor = AlternateRowFontColor;
            }
        }
        if (highlight) {
            fontColor = HighlightTextColor;
            bg = HighlightColor;
            second = HighlightColor2;
        }
        QFont f = font();
        Field* field = ColumnField(column);
        // OnGetCellParams may change the font, the background and the highlight flag. If no second
        // colour is set, it falls back to bg, giving a plain fill.
        if (OnGetCellParams) {
            OnGetCellParams(field, f, bg, highlight);
        }
        if (!second.isValid()) {
            second = bg;
        }
        FillCell(p, r, bg, second, highlight);
        if (DefaultDrawing && field) {
            p.setFont(f);
            p.setPen(fontColor);
            const FieldKind k = field->DataType();
            const int glyph = GlyphIndex(field);
            QString text;
            bool drawText = false;
            // Text kinds, and memos when ShowMemos is on, draw text. Graphic blob kinds draw a
            // picture when GraphicsShown. Other kinds draw their glyph, or their display text when
            // they have none.
            if (IsTextKind(k) || ((k == ftMemo || k == ftFmtMemo) && ShowMemos)) {
                text = IsTextKind(k) ? field->DisplayText() : field->AsString();
                drawText = true;
            } else if (GraphicsShown() && (k == ftBlob || k == ftPicture || k == ftParadoxOle ||
                                           k == ftDBaseOle || k == ftTypedBinary)) {
                // With NoBrush set, a picture that fails to draw fills with an empty brush, so the
                // cell background shows through.
                p.setBrush(Qt::NoBrush);
                if (field->IsNull()) {
                    // nothing to draw
                } else {
                    const QBrush old = p.brush();
                    p.setBrush(QBrush(Qt::NoBrush));
                    Upright upright(p, r, RightToLeft());
                    DrawBlobPicture(p, *field, r);
                    p.setBrush(old);
                }
            } else if (glyph < 0) {
                text = field->DisplayText();
                drawText = true;
            } else {
                const QImage& img = GridGlyph(glyph);
                const int left = r.left(), right = r.right() + 1;
                const int top = r.top(), bottom = r.bottom() + 1;
                // The glyph is centred in the cell, with the +1 rounding the odd leftover pixel to
                // the right and down.
                const QRect target(QPoint((left + right - img.width() + 1) / 2,
                                          (top + bottom - img.height() + 1) / 2),
                                   img.size());
                Upright upright(p, target, RightToLeft());
                p.drawImage(target.topLeft(), img);
            }
            if (drawText) {
                // The text box is inset 2 pixels on the left, top and right, and 1 pixel at the
                // bottom.
                const QRect tr(r.left() + 2, r.top() + 2, r.width() - 4, r.height() - 3);
                const int flags = VisualAlign(ToQtAlignment(col.alignment), RightToLeft()) |
                                  Qt::AlignTop | Qt::TextExpandTabs |
                                  (WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
                p.save();
                p.setClipRect(tr, Qt::IntersectClip);
                Upright upright(p, tr, RightToLeft());
                if (RightToLeft()) {
                    // Upright only restores the pixels. The painter's direction sets the
                    // bidirectional reading order of the text.
                    p.setLayoutDirection(Qt::RightToLeft); // reading order
                }
                p.drawText(tr, flags, text);
                p.restore();
            }
        }
    }
    // Fixed cells get a bevel: light on the top and left, dark on the bottom and right. A pressed
    // title shows only a dark top and left, so it looks sunken.
    if (Titles3D && fixed) {
        const QColor light = QApplication::palette().color(QPalette::Light);
        const QColor dark = QApplication::palette().color(QPalette::Dark);
        p.setPen(pressed ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        if (!pressed) {
            p.setPen(dark);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
    }
}

void KesBasicDBGrid::DrawTitle(QPainter& p, int column, const QRect& r) {
    const GridColumn& col = columns_[size_t(column)];
    if (FixedColor2 == FixedColor) {
        FillCell(p, r, FixedColor, FixedColor, false);
    } else {
        FillCell(p, r, FixedColor, FixedColor2, false);
    }
    if (!DefaultDrawing) {
        return;
    }
    const bool pressed = TitleButtons && titleDown_ && pressedTitle_ == column;
    Field* field = ColumnField(column);
    TSortMarker marker = smNone;
    // The sort marker is looked up only when titles are buttons or a sorted field is named.
    if (TitleButtons || !SortedField.isEmpty()) {
        marker = FieldSortMarker(field);
    }
    const QImage* markerImg = marker == smDown ? &GridGlyph(giSortDown)
                              : marker == smUp ? &GridGlyph(giSortUp)
                                               : nullptr;
    // Space kept at the right is the marker width plus 6, or 1 pixel without a marker.
    const int reserved = markerImg ? markerImg->width() + 6 : 1;
    QRect area = r;
    if (Titles3D && (Options & dgColLines) && (Options & dgRowLines)) {
        area.adjust(1, 1, -1, -1);
    }
    if (pressed) {
        area.translate(1, 1);
    }
    p.setFont(TitleFont);
    p.setPen(TitleFontColor);
    const QFontMetrics fm(TitleFont);
    if (markerImg) {
        const bool centred = col.titleAlignment == taCenter;
        // A centred title keeps the full width only if its text plus twice the marker width plus 8
        // fits. Otherwise, as with any other alignment, the text area loses the marker width plus
        // 4.
        if (!centred ||
            area.width() < fm.horizontalAdvance(col.title) + 2 * markerImg->width() + 8) {
            area.setRight(area.right() - (markerImg->width() + 4));
        }
    }
    const Qt::Alignment align =
        Qt::Alignment(VisualAlign(ToQtAlignment(col.titleAlignment), RightToLeft()));
    QRect textArea = area.adjusted(2, 0, 0, 0);
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    Upright upright(p, textArea, RightToLeft());
    if (!WordWrap) {
        const int top = qMax(1, (area.height() - fm.height()) / 2);
        const QString shown = fm.elidedText(col.title, Qt::ElideRight, qMax(0, textArea.width()));
        p.drawText(QRect(textArea.left(), area.top() + top, textArea.width(), fm.height()),
                   int(align) | Qt::TextSingleLine, shown);
    } else {
        const QRect measure = fm.boundingRect(textArea.adjusted(0, 0, -2, 0),
                                              int(align) | Qt::TextWordWrap, col.title);
        // A wrapped title too tall for the cell falls back to one elided line. One that fits on a
        // single line is elided too. A taller title that fits is drawn wrapped and centred
        // vertically.
        if (measure.height() > area.height()) {
            const int top = qMax(1, (area.height() - fm.height()) / 2);
            const QString shown =
                fm.elidedText(col.title, Qt::ElideRight, qMax(0, textArea.width()));
            p.drawText(QRect(textArea.left(), area.top() + top, textArea.width(), fm.height()),
                       int(align) | Qt::TextSingleLine, shown);
        } else {
            const int top = (area.height() - measure.height()) / 2;
            QString shown = col.title;
            if (measure.height() <= fm.height()) {
                shown = fm.elidedText(col.title, Qt::ElideRight, qMax(0, textArea.width()));
            }
            p.drawText(QRect(textArea.left(), area.top() + top, textArea.width(), measure.height()),
                       int(align) | Qt::TextWordWrap, shown);
        }
    }
    p.restore();
    if (markerImg) {
        // This puts the marker 3 pixels in from the right edge. It is drawn only when it lies
        // wholly inside the title.
        const int x = r.right() + 1 - reserved + 3;
        const int y = r.top() + (r.height() - markerImg->height()) / 2;
        if (x >= r.left() && x + markerImg->width() <= r.right() + 1) {
            const QRect target(QPoint(x, y), markerImg->size());
            Upright upright(p, target, RightToLeft());
            p.drawImage(target.topLeft(), *markerImg);
        }
    }
}

TSortMarker KesBasicDBGrid::FieldSortMarker(Field* field) {
    // The field name is compared without case. Every other column, and a missing field, gets
    // smNone.
    if (field && field->FieldName().compare(SortedField, Qt::CaseInsensitive) == 0) {
        return SortMarker;
    }
    return smNone;
}

void KesBasicDBGrid::TitleButtonClicked(int column, Field* field) {
    if (OnTitleBtnClick) {
        OnTitleBtnClick(column, field);
    }
}

} // namespace kx::plugin
