/*
 * Decodes PCX bytes into a QImage in three stages. readHeader checks the 128-byte header and fills
 * a Header. unpack expands the pixel data, plain or run-length, into one buffer of planes laid out
 * line after line, and reports where the input it used ends. decodePcx then builds either a 32-bit
 * image (8 bits in three or four planes) or an indexed image coloured from the header palette or
 * the trailing one; the end offset from unpack is where trailingPalette looks first. Sizes are
 * checked against maxSide and maxBytes before any buffer is made.
 */
#include "platform/imaging/PcxDecoder.h"

#include <QList>
#include <QRgb>

#include <algorithm>
#include <cstring>

namespace kx::imaging {

namespace {

constexpr qsizetype kHeaderSize = 128;
// A run codes at most 63 bytes in two, so a smaller input cannot fill the picture.
constexpr qsizetype kLongestRun = 63;

// A little-endian 16-bit number.
int word(const uchar* p) {
    return p[0] | (p[1] << 8);
}

struct Header {
    int encoding = 0;
    int bitsPerPixel = 0;
    int planes = 0;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
};

// Whether the header is of a kind decoded here and within maxSide; fills h.
bool readHeader(const QByteArray& data, int maxSide, Header& h) {
    // Fewer than 128 bytes cannot hold the header; byte 1 is the one trailingPalette later tests
    // for 5.
    if (data.size() < kHeaderSize || uchar(data[0]) != 0x0A || uchar(data[1]) > 5) {
        return false;
    }
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    h.encoding = p[2];
    h.bitsPerPixel = p[3];
    h.planes = p[65];
    h.bytesPerLine = word(p + 66);
    const int xmin = word(p + 4);
    const int ymin = word(p + 6);
    const int xmax = word(p + 8);
    const int ymax = word(p + 10);
    // The bounds are inclusive: xmin 0 and xmax 639 give 640; a max below its min gives zero or
    // less and is refused below.
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    // unpack handles only encodings 0 (plain) and 1 (run-length).
    if (h.encoding > 1 || h.width < 1 || h.height < 1 || h.width > maxSide || h.height > maxSide) {
        return false;
    }
    // Only these mixes of bits and planes reach decodePcx, whose branches cover exactly them.
    const bool known = (h.bitsPerPixel == 1 && h.planes >= 1 && h.planes <= 4) ||
                       (h.bitsPerPixel == 4 && h.planes == 1) ||
                       (h.bitsPerPixel == 8 && (h.planes == 1 || h.planes == 3 || h.planes == 4));
    // Each plane's line must hold width × bits bits: 100 pixels at 1 bit need 13 bytes (104 ≥
    // 100), so 12 is refused.
    return known && qint64(h.bytesPerLine) * 8 >= qint64(h.width) * h.bitsPerPixel;
}

// The planes' bytes, line after line; empty when the input ends too soon.
QByteArray unpack(const QByteArray& data, const Header& h, qsizetype& end) {
    // For example, 200 lines of 3 planes at 320 bytes need 192000 bytes. total is at least 1,
    // since readHeader forces bytesPerLine, planes and height to be at least 1.
    const qsizetype total = qsizetype(h.height) * h.planes * h.bytesPerLine;
    const qsizetype available = data.size() - kHeaderSize;
    if (h.encoding == 0) {
        // Plain data must be there in full; end falls just after it.
        if (available < total) {
            return {};
        }
        end = kHeaderSize + total;
        return data.mid(kHeaderSize, total);
    }
    // Two input bytes yield at most 63, so 1000 bytes after the header give at most 31500; a
    // larger total is refused before any decoding, which also bounds the work.
    if (available * kLongestRun / 2 < total) {
        return {};
    }
    QByteArray out(total, Qt::Uninitialized);
    auto* dst = reinterpret_cast<uchar*>(out.data());
    const auto* src = reinterpret_cast<const uchar*>(data.constData());
    qsizetype in = kHeaderSize;
    qsizetype filled = 0;
    // Runs may cross line ends; some writers do so.
    while (filled < total) {
        if (in >= data.size()) {
            return {};
        }
        int count = 1;
        uchar value = src[in++];
        // Both top bits set mark a run: the low six bits count 0 to 63 and the next byte is the
        // value, so 0xC5 0x20 writes five 0x20 bytes. Any other byte stands for itself once.
        if ((value & 0xC0) == 0xC0) {
            count = value & 0x3F;
            if (in >= data.size()) {
                return {};
            }
            value = src[in++];
        }
        // The last run is clipped at the buffer's end, so its extra repeats are dropped.
        const qsizetype n = std::min<qsizetype>(count, total - filled);
        std::memset(dst + filled, value, size_t(n));
        filled += n;
    }
    // Just past the last byte consumed, where trailingPalette looks first.
    end = in;
    return out;
}

// The first colours of the 16 the header holds.
QList<QRgb> headerPalette(const QByteArray& data, int colours) {
    // Three bytes a colour from offset 16; at most 16 colours are asked for, so the reads stay
    // inside the 128-byte header.
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + 16;
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i) {
        table.append(qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
    }
    // Many monochrome writers leave the palette empty and mean black on white.
    if (colours == 2 && table[0] == table[1]) {
        table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    }
    return table;
}

// The 256 colours that follow the pixels after a 0x0C byte, normally the
// file's last 769 bytes. Version 5 files must have them (a file cut short
// loses them first: empty); older ones without them are grey.
QList<QRgb> trailingPalette(const QByteArray& data, qsizetype end) {
    qsizetype at = -1;
    // First right after the pixel data, then 769 bytes before the end, provided that spot lies
    // past the header.
    if (end < data.size() && uchar(data[end]) == 0x0C && data.size() - end >= 769) {
        at = end + 1;
    } else if (data.size() - 769 >= kHeaderSize && uchar(data[data.size() - 769]) == 0x0C) {
        at = data.size() - 768;
    }
    QList<QRgb> table;
    if (at < 0 && uchar(data[1]) == 5) {
        return table;
    }
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    for (int i = 0; i < 256; ++i) {
        // Without a palette, index i is the grey (i, i, i).
        table.append(at < 0 ? qRgb(i, i, i)
                            : qRgb(p[at + 3 * i], p[at + 3 * i + 1], p[at + 3 * i + 2]));
    }
    return table;
}

} // namespace

QImage decodePcx(const QByteArray& data, int maxSide, qsizetype maxBytes) {
    Header h;
    if (!readHeader(data, maxSide, h)) {
        return {};
    }
    const qsizetype lineBytes = qsizetype(h.planes) * h.bytesPerLine;
    // The 32-bit image takes four bytes a pixel, the indexed one one.
    const qsizetype pixelBytes = h.bitsPerPixel == 8 && h.planes > 1 ? 4 : 1;
    // Planes and image together: 1000×1000 in three 8-bit planes of 1000 bytes gives 3000000 +
    // 4000000 bytes.
    if (lineBytes * h.height + pixelBytes * h.width * h.height > maxBytes) {
        return {};
    }
    qsizetype end = 0;
    const QByteArray planes = unpack(data, h, end);
    // total is never zero, so an empty buffer only means the input was cut short.
    if (planes.isEmpty()) {
        return {};
    }
    const auto* bits = reinterpret_cast<const uchar*>(planes.constData());

    if (h.bitsPerPixel == 8 && h.planes > 1) {
        const bool alpha = h.planes == 4;
        QImage image(h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull()) {
            return {};
        }
        for (int y = 0; y < h.height; ++y) {
            const uchar* line = bits + y * lineBytes;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < h.width; ++x) {
                const uchar* px = line + x;
                // Each channel lies in its own plane: red at x, green bytesPerLine further on,
                // blue two planes on, alpha in the fourth.
                const int a = alpha ? px[3 * h.bytesPerLine] : 255;
                out[x] = qRgba(px[0], px[h.bytesPerLine], px[2 * h.bytesPerLine], a);
            }
        }
        return image;
    }

    QImage image(h.width, h.height, QImage::Format_Indexed8);
    if (image.isNull()) {
        return {};
    }
    if (h.bitsPerPixel == 8) {
        const QList<QRgb> palette = trailingPalette(data, end);
        if (palette.isEmpty()) {
            return {};
        }
        image.setColorTable(palette);
    } else {
        // 1 bit in 4 planes or 4 bits give 16 colours; 1 bit in one plane gives 2.
        image.setColorTable(headerPalette(data, 1 << (h.bitsPerPixel * h.planes)));
    }
    for (int y = 0; y < h.height; ++y) {
        const uchar* line = bits + y * lineBytes;
        uchar* out = image.scanLine(y);
        for (int x = 0; x < h.width; ++x) {
            if (h.bitsPerPixel == 8) {
                out[x] = line[x];
            } else if (h.bitsPerPixel == 4) {
                // Even x takes the high four bits.
                out[x] = (line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            } else {
                int index = 0;
                // Each plane gives one bit of the index, the first plane the lowest; pixel x is
                // bit 7 − x%8 of byte x/8. Set bits in planes 0 and 2 give index 5.
                for (int plane = 0; plane < h.planes; ++plane) {
                    const uchar byte = line[plane * h.bytesPerLine + x / 8];
                    index |= ((byte >> (7 - x % 8)) & 1) << plane;
                }
                out[x] = uchar(index);
            }
        }
    }
    return image;
}

} // namespace kx::imaging
