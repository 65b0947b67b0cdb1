// Decoding speed of each picture type beside Qt's PNG reader on the same
// pixels in the same run: a 1024 x 1024 picture for the raster types, and the
// 64 x 64 quadrants fixture for the metafiles, whose cost is mostly the child
// process each decoding starts.
#include "platform/imaging/Picture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <functional>

namespace {

// Each pixel's colour steps once every 64 pixels across, 64 down and 128 along the diagonal, so
// long flat runs suit the run-length coders below; for example x=130, y=10 gives red 2*16=32,
// green 0 and blue (140/128)*32=32.
QImage pattern(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Bands of flat colour, as logos and scanned forms have.
            line[x] = qRgb((x / 64) * 16, (y / 64) * 16, ((x + y) / 128) * 32);
        }
    }
    return image;
}

// The result of save is not checked; an empty array from here shows up later as "(decoding
// failed)" in best.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 24-bit PCX in three run-length encoded planes.
QByteArray pcx24(const QImage& image) {
    // The 128-byte PCX header starts zeroed, so every field not set below stays 0; the fields set
    // are the 0x0A marker, version 5, encoding 1 (run-length) and 8 bits per plane.
    QByteArray out(128, '\0');
    const int w = image.width(), h = image.height();
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The window's last column and row, little-endian; w=1024 gives 1023 = 0x03FF, written as 0xFF
    // then 0x03.
    out[8] = char((w - 1) & 0xFF);
    out[9] = char((w - 1) >> 8);
    out[10] = char((h - 1) & 0xFF);
    out[11] = char((h - 1) >> 8);
    // Three planes, each of w bytes per line.
    out[65] = 3;
    out[66] = char(w & 0xFF);
    out[67] = char(w >> 8);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Each row is stored as a red run, then a green run, then a blue run, each encoded on its
        // own.
        for (int plane = 0; plane < 3; ++plane) {
            auto channel = [&](int x) {
                const QRgb c = line[x];
                return uchar(plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c));
            };
            for (int x = 0; x < w;) {
                int run = 1;
                // A run stops at 63 bytes because its count has to fit in the six low bits of a
                // byte whose top two bits are set.
                while (x + run < w && run < 63 && channel(x + run) == channel(x)) {
                    ++run;
                }
                // A lone byte is written bare only below 0xC0; at or above it, a reader would take
                // it for a count, so it gets a count of one first, e.g. 0xD0 becomes 0xC1 0xD0.
                if (run > 1 || channel(x) >= 0xC0) {
                    out += char(0xC0 | run);
                }
                out += char(channel(x));
                x += run;
            }
        }
    }
    return out;
}

// A version 1 TGA, 24-bit, rows from the top.
QByteArray tga24(const QImage& image) {
    // The 18-byte header is image type 2 (uncompressed true colour), with width and height
    // little-endian, 24 bits per pixel and descriptor 0x20 for rows from the top.
    QByteArray out(18, '\0');
    const int w = image.width(), h = image.height();
    out[2] = 2;
    out[12] = char(w & 0xFF);
    out[13] = char(w >> 8);
    out[14] = char(h & 0xFF);
    out[15] = char(h >> 8);
    out[16] = 24;
    out[17] = 0x20;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Each pixel is written blue, green, red, which is the order TGA stores.
            out += char(qBlue(line[x]));
            out += char(qGreen(line[x]));
            out += char(qRed(line[x]));
        }
    }
    return out;
}

// Milliseconds for one decoding, the best of `rounds`.
double best(const std::function<QImage()>& decode, int rounds) {
    // A failed round returns -1 at once, and main then prints it divided by the anchor.
    double fastest = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const QImage image = decode();
        const double ms = t.nsecsElapsed() / 1e6;
        if (image.isNull()) {
            std::printf("  (decoding failed)\n");
            return -1;
        }
        fastest = std::min(fastest, ms);
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QImage big = pattern(1024);
    const QByteArray png = encoded(big, "PNG");
    // Each type's time is printed as a multiple of this, so the figures hold across machines of
    // different speed.
    const double anchor = best([&] { return QImage::fromData(png, "PNG"); }, 10);
    std::printf("1024 x 1024, best of 10; anchor: Qt's PNG reader alone %.2f ms\n", anchor);
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"PNG", png},
        {"BMP", encoded(big, "BMP")},
        {"JPEG", encoded(big, "JPEG")},
        {"TIFF", encoded(big, "TIFF")},
        {"PCX 24-bit RLE (own)", pcx24(big)},
        {"TGA 24-bit (own)", tga24(big)},
    };
    for (const Row& r : rows) {
        // The PNG row decodes the very bytes the anchor did, so the gap between them is what
        // decodePicture adds.
        const double ms = best([&] { return kx::imaging::decodePicture(r.bytes); }, 10);
        std::printf("  %-22s %8.2f ms  %5.2f x anchor  (%lld bytes)\n", r.name, ms, ms / anchor,
                    static_cast<long long>(r.bytes.size()));
    }

    const QImage small = pattern(64);
    const QByteArray smallPng = encoded(small, "PNG");
    const double smallAnchor = best([&] { return QImage::fromData(smallPng, "PNG"); }, 20);
    std::printf("64 x 64, best of 20; anchor: Qt's PNG reader alone %.3f ms\n", smallAnchor);
    for (const char* file : {"quadrants.wmf", "quadrants.emf"}) {
        // The fixtures are read from KX_BENCH_PICTURES; a missing one ends the run with status 1.
        QFile f(QStringLiteral(KX_BENCH_PICTURES "/") + QLatin1String(file));
        if (!f.open(QIODevice::ReadOnly)) {
            std::printf("  %s missing\n", file);
            return 1;
        }
        const QByteArray bytes = f.readAll();
        const double ms = best([&] { return kx::imaging::decodePicture(bytes); }, 20);
        std::printf("  %-22s %8.3f ms  %5.1f x anchor (a child process each)\n", file, ms,
                    ms / smallAnchor);
    }
    return 0;
}
