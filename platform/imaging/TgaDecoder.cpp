/*
 * Decodes TGA bytes into a 32-bit QImage. readHeader checks the 18-byte header and accepts only
 * colour-mapped, true-colour and greyscale types, plain or run-length. decodeTga then skips the ID
 * field, reads any colour map, checks that enough bytes follow, and walks raw pixels or packets,
 * converting each through pixelAt and placing pixel n through store according to the descriptor's
 * origin bits. looksLikeTga reuses readHeader for files that carry no footer.
 */
#include "platform/imaging/TgaDecoder.h"

#include <QList>
#include <QRgb>

namespace kx::imaging {

namespace {

constexpr qsizetype kHeaderSize = 18;

struct Header {
    int idLength = 0;
    int mapType = 0;
    int type = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapBits = 0;
    int width = 0;
    int height = 0;
    int bits = 0;
    int descriptor = 0;
    // Types 9 to 11 are the run-length forms of 1 to 3; type & 7 maps 9 to 1, 10 to 2, 11 to 3.
    // Both rely on readHeader refusing all other types.
    bool rle() const { return type >= 9; }
    int baseType() const { return type & 7; }
};

// A little-endian 16-bit number.
int word(const uchar* p) {
    return p[0] | (p[1] << 8);
}

// Whether the header is of a kind decoded here and within maxSide; fills h.
bool readHeader(const QByteArray& data, int maxSide, Header& h) {
    if (data.size() < kHeaderSize) {
        return false;
    }
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    h.idLength = p[0];
    h.mapType = p[1];
    h.type = p[2];
    h.mapFirst = word(p + 3);
    h.mapLength = word(p + 5);
    h.mapBits = p[7];
    h.width = word(p + 12);
    h.height = word(p + 14);
    h.bits = p[16];
    h.descriptor = p[17];
    // The descriptor's top two bits must be clear.
    if (h.width < 1 || h.height < 1 || h.width > maxSide || h.height > maxSide ||
        (h.descriptor & 0xC0) != 0) {
        return false;
    }
    const bool mapBitsKnown =
        h.mapBits == 15 || h.mapBits == 16 || h.mapBits == 24 || h.mapBits == 32;
    switch (h.type) {
    case 1:
    case 9:
        // Colour-mapped: one index byte a pixel and a non-empty map of known entry size.
        return h.mapType == 1 && h.bits == 8 && mapBitsKnown && h.mapLength > 0;
    case 2:
    case 10:
        // A true-colour file may carry a map; it is read but pixels do not use it, though its
        // entry size must be known so its length can be stepped over.
        return h.mapType <= 1 && (h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32) &&
               (h.mapType == 0 || mapBitsKnown);
    case 3:
    case 11:
        return h.mapType == 0 && h.bits == 8;
    default:
        return false;
    }
}

// The colour of one pixel or colour-map entry of this many bits; alpha
// tells whether the file says its alpha bits mean anything.
QRgb colour(const uchar* p, int bits, bool alpha) {
    switch (bits) {
    case 15:
    case 16: {
        // Five bits a channel, red highest, scaled by 255/31, so 16 becomes 131. A clear top bit
        // means transparent only for 16 bits when alpha is set.
        const int v = p[0] | (p[1] << 8);
        const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return qRgba(r * 255 / 31, g * 255 / 31, b * 255 / 31,
                     alpha && bits == 16 && !(v & 0x8000) ? 0 : 255);
    }
    case 24:
        return qRgb(p[2], p[1], p[0]);
    case 32:
        return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    default:
        // Reached for 8-bit greyscale pixels.
        return qRgb(p[0], p[0], p[0]);
    }
}

} // namespace

bool looksLikeTga(const QByteArray& data, int maxSide) {
    Header h;
    return readHeader(data, maxSide, h);
}

QImage decodeTga(const QByteArray& data, int maxSide, qsizetype maxBytes) {
    Header h;
    if (!readHeader(data, maxSide, h) || qsizetype(h.width) * h.height * 4 > maxBytes) {
        return {};
    }
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    // The ID field of idLength bytes comes before the map and the pixels.
    qsizetype at = kHeaderSize + h.idLength;
    // Bytes per map entry: 15 or 16 bits take 2, 24 take 3, 32 take 4.
    const int mapStep = (h.mapBits + 7) / 8;
    // Alpha counts only when the descriptor's low four bits are nonzero; otherwise alpha bits are
    // ignored and the image is opaque.
    const bool alpha = (h.descriptor & 0x0F) != 0;
    QList<QRgb> map;
    if (h.mapType == 1) {
        // The whole map must be present before any entry is read.
        if (data.size() - at < qsizetype(h.mapLength) * mapStep) {
            return {};
        }
        for (int i = 0; i < h.mapLength; ++i) {
            map.append(colour(p + at + i * mapStep, h.mapBits, alpha));
        }
        at += qsizetype(h.mapLength) * mapStep;
    }
    const int step = (h.bits + 7) / 8;
    const qsizetype pixels = qsizetype(h.width) * h.height;
    // Even a run-length file needs a byte for every 128 pixels and a pixel per run.
    if (!h.rle() && data.size() - at < pixels * step) {
        return {};
    }
    // For example, 1000×1000 pixels need at least 7813 bytes: 7812 × 128 falls short of 1000000.
    if (h.rle() && (data.size() - at) * 128 < pixels) {
        return {};
    }
    QImage image(h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    auto pixelAt = [&](const uchar* px, QRgb* out) {
        if (h.baseType() == 1) {
            // mapFirst is the index of the map's first entry: with mapFirst 10, byte 10 picks
            // entry 0. Any index outside the map fails the whole decode.
            const int index = px[0] - h.mapFirst;
            if (index < 0 || index >= map.size()) {
                return false;
            }
            *out = map[index];
        } else {
            *out = colour(px, h.baseType() == 3 ? 8 : h.bits, alpha);
        }
        return true;
    };
    const bool topDown = h.descriptor & 0x20;
    const bool rightToLeft = h.descriptor & 0x10;
    auto store = [&](qsizetype n, QRgb c) {
        // n counts pixels in file order; row 0 is the bottom line unless bit 0x20 is set.
        const int row = int(n / h.width), column = int(n % h.width);
        const int y = topDown ? row : h.height - 1 - row;
        const int x = rightToLeft ? h.width - 1 - column : column;
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = c;
    };
    qsizetype n = 0;
    while (n < pixels) {
        int count = 1;
        bool run = false;
        if (h.rle()) {
            if (at >= data.size()) {
                return {};
            }
            // Packet header: top bit set means one pixel repeated count times, else count raw
            // pixels follow; count is 1 to 128.
            run = p[at] & 0x80;
            count = (p[at] & 0x7F) + 1;
            ++at;
        }
        // A run holds one pixel's bytes, a raw packet count of them.
        const qsizetype need = run ? step : qsizetype(count) * step;
        if (data.size() - at < need) {
            return {};
        }
        // A packet running past the last pixel is cut off there, and at still moves by need.
        for (int i = 0; i < count && n < pixels; ++i, ++n) {
            QRgb c;
            if (!pixelAt(p + at + (run ? 0 : i * step), &c)) {
                return {};
            }
            store(n, c);
        }
        at += need;
    }
    return image;
}

} // namespace kx::imaging
