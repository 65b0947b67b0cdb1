// PCX pictures: 1-bit (one to four planes), 4-bit and 8-bit paletted, and
// 24- or 32-bit colour in planes, run-length encoded or plain.
#pragma once

#include <QByteArray>
#include <QImage>

namespace kx::imaging {

// The picture the bytes hold; a null image when they are not a PCX of a kind
// above, are cut short, or would exceed maxSide pixels a side or maxBytes of
// memory. Time and memory are bounded by the size of the input and the caps.
QImage decodePcx(const QByteArray& data, int maxSide, qsizetype maxBytes);

} // namespace kx::imaging
