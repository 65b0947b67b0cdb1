// The grid's twelve glyph bitmaps (BLOB, memo, picture, OLE, object, data,
// not-empty, sort down, sort up, checked, unchecked, pop-up) and the
// indicator images, made once per process.
#pragma once

#include <QImage>

namespace kx::plugin {

enum GlyphIndex {
    giBlob = 0,
    giMemo = 1,
    giPicture = 2,
    giOle = 3,
    giObject = 4,
    giData = 5,
    giNotEmpty = 6,
    giSortDown = 7,
    giSortUp = 8,
    giChecked = 9,
    giUnchecked = 10,
    giPopup = 11,
};

// Glyph 0-11; transparent where the original bitmaps use olive (cells) or
// fuchsia (sort markers).
const QImage& GridGlyph(int index);

// Indicator image 0 browse, 1 edit, 2 insert.
const QImage& IndicatorImage(int index);

} // namespace kx::plugin
