// TGA pictures of either version: colour-mapped, true-colour and grey, plain
// or run-length encoded, 8 to 32 bits a pixel. Qt's own reader takes only
// version 2 files, and most writers leave out the footer that marks them.
#pragma once

#include <QByteArray>
#include <QImage>

namespace kx::imaging {

// Whether the first bytes form a TGA header of a kind decodeTga reads. A
// TGA has no signature; this is what tells it from other bytes.
bool looksLikeTga(const QByteArray& data, int maxSide);

// The picture the bytes hold; a null image when they are not a TGA of a kind
// above, are cut short, or exceed maxSide pixels a side or maxBytes of memory.
QImage decodeTga(const QByteArray& data, int maxSide, qsizetype maxBytes);

} // namespace kx::imaging
