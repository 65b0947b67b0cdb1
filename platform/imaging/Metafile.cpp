#include "platform/imaging/Metafile.h"

#include "platform/isolation/Isolated.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
// libwmf's own copy of gd: the picture handed over after playing has no
// exported destructor, so it is freed here field by field, as gd's
// gdImageDestroy does.
#include <libwmf/gd/gd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kx::imaging {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kWmfHeaderSize = 18;
constexpr quint32 kEmfHeader = 1;
constexpr quint32 kEmfEof = 14;
// More SVG than any metafile we draw turns into.
constexpr qsizetype kMaxSvgBytes = qsizetype(64) * 1024 * 1024;
// More records than any real picture holds; a walk ends here at the latest.
constexpr qsizetype kMaxRecords = 4 * 1024 * 1024;

// Little-endian numbers at an offset the caller has checked.
quint32 dword(const QByteArray& d, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(d.constData()) + at;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 word(const QByteArray& d, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(d.constData()) + at;
    return quint16(p[0] | (p[1] << 8));
}

// A size in pixels that keeps the proportions and fits maxSide a side.
QSize fitted(double width, double height, int maxSide) {
    if (!(width >= 1 && height >= 1) || !std::isfinite(width) || !std::isfinite(height)) {
        return {};
    }
    const double scale = std::min(1.0, maxSide / std::max(width, height));
    return QSize(std::max(1, int(std::lround(width * scale))),
                 std::max(1, int(std::lround(height * scale))));
}

// Frees a gd picture that libwmf handed over; it was allocated with malloc.
void freeGdImage(void* picture) {
    auto* image = static_cast<gdImagePtr>(picture);
    if (!image) {
        return;
    }
    if (image->pixels) {
        for (int y = 0; y < image->sy; ++y) {
            std::free(image->pixels[y]);
        }
        std::free(image->pixels);
    }
    if (image->tpixels) {
        std::free(image->_tpixels);
        std::free(image->tpixels);
    }
    std::free(image->polyInts);
    std::free(image->style);
    if (image->clip) {
        std::free(image->clip->list);
        std::free(image->clip);
    }
    std::free(image);
}

} // namespace

bool wmfRecordsSound(const QByteArray& d) {
    qsizetype at = 0;
    if (d.size() >= 4 && dword(d, 0) == kPlaceableKey) {
        at = kPlaceableSize;
    }
    if (d.size() - at < kWmfHeaderSize || word(d, at + 2) != 9) {
        return false;
    }
    // libwmf sizes its record buffer by the header's longest record: it may
    // not be longer than the file, nor shorter than a record that follows.
    const qint64 longest = qint64(dword(d, at + 12)) * 2;
    if (longest > d.size()) {
        return false;
    }
    at += kWmfHeaderSize;
    for (qsizetype n = 0; n < kMaxRecords; ++n) {
        if (d.size() - at < 6) {
            return false;
        }
        const qint64 bytes = qint64(dword(d, at)) * 2;
        if (bytes < 6 || bytes > d.size() - at || bytes > longest) {
            return false;
        }
        if (word(d, at + 4) == 0) {
            return true;
        }
        at += bytes;
    }
    return false;
}

bool emfRecordsSound(const QByteArray& d) {
    if (d.size() < 88 || dword(d, 0) != kEmfHeader || d.mid(40, 4) != " EMF") {
        return false;
    }
    qsizetype at = 0;
    for (qsizetype n = 0; n < kMaxRecords; ++n) {
        if (d.size() - at < 8) {
            return false;
        }
        const quint32 type = dword(d, at);
        const quint32 bytes = dword(d, at + 4);
        if (bytes < 8 || bytes % 4 != 0 || bytes > quint64(d.size() - at)) {
            return false;
        }
        if (type == kEmfEof) {
            return true;
        }
        at += bytes;
    }
    return false;
}

namespace {

// Plays the metafile with libwmf (in the isolated child): its width and
// height, then its pixels as ARGB words; empty when nothing was drawn.
QByteArray playWmf(const QByteArray& data, int maxSide) {
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api) {
            wmf_api_destroy(api);
        }
        return {};
    }
    QByteArray out;
    QByteArray bytes = data; // the library wants a writable buffer
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_image;
    wmfD_Rect box{};
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()), long(bytes.size())) ==
            wmf_E_None &&
        wmf_scan(api, 0, &box) == wmf_E_None &&
        wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None) {
        const QSize size = fitted(width, height, maxSide);
        if (size.isValid()) {
            device->bbox = box;
            device->width = unsigned(size.width());
            device->height = unsigned(size.height());
            if (wmf_play(api, 0, &box) == wmf_E_None && device->gd_image) {
                if (const int* pixels = wmf_gd_image_pixels(device->gd_image)) {
                    const qsizetype count = qsizetype(size.width()) * size.height();
                    out.resize(8 + count * 4);
                    auto* words = reinterpret_cast<quint32*>(out.data());
                    words[0] = quint32(size.width());
                    words[1] = quint32(size.height());
                    for (qsizetype i = 0; i < count; ++i) {
                        const int c = pixels[i];
                        // gd counts transparency from 0 (opaque) to 127.
                        const int alpha = 255 - ((c >> 24) & 0x7F) * 255 / 127;
                        words[2 + i] = qRgba((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, alpha);
                    }
                }
            }
            freeGdImage(device->gd_image);
            device->gd_image = nullptr;
        }
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return out;
}

// Converts the metafile to SVG text with libemf2svg (in the isolated child).
QByteArray emfToSvg(const QByteArray& data) {
    QByteArray bytes = data; // the library wants a writable buffer
    char nameSpace[] = "";
    generatorOptions options{};
    options.nameSpace = nameSpace;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* svg = nullptr;
    size_t svgLength = 0;
    const int ok = emf2svg(bytes.data(), size_t(bytes.size()), &svg, &svgLength, &options);
    const QByteArray text = ok && svg ? QByteArray(svg, qsizetype(svgLength)) : QByteArray();
    std::free(svg);
    return text;
}

} // namespace

QImage decodeWmf(const QByteArray& data, int maxSide, int timeoutMs) {
    if (!wmfRecordsSound(data) || maxSide < 1) {
        return {};
    }
    const qsizetype most = 8 + qsizetype(maxSide) * maxSide * 4;
    const std::optional<QByteArray> drawn =
        isolation::runIsolated([&] { return playWmf(data, maxSide); }, timeoutMs, most);
    if (!drawn || drawn->size() < 8) {
        return {};
    }
    const auto* words = reinterpret_cast<const quint32*>(drawn->constData());
    const quint32 width = words[0];
    const quint32 height = words[1];
    if (width < 1 || height < 1 || width > quint32(maxSide) || height > quint32(maxSide) ||
        drawn->size() != 8 + qsizetype(width) * height * 4) {
        return {};
    }
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull()) {
        return {};
    }
    for (int y = 0; y < int(height); ++y) {
        std::memcpy(image.scanLine(y), words + 2 + qsizetype(y) * width, size_t(width) * 4);
    }
    return image;
}

QImage decodeEmf(const QByteArray& data, int maxSide, int timeoutMs) {
    if (!emfRecordsSound(data) || maxSide < 1) {
        return {};
    }
    const std::optional<QByteArray> svg =
        isolation::runIsolated([&] { return emfToSvg(data); }, timeoutMs, kMaxSvgBytes);
    if (!svg || svg->isEmpty()) {
        return {};
    }
    const QByteArray& text = *svg;
    QSvgRenderer renderer(text);
    if (!renderer.isValid()) {
        return {};
    }
    const QSizeF natural = renderer.viewBoxF().size();
    const QSize size = fitted(natural.width(), natural.height(), maxSide);
    if (!size.isValid()) {
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace kx::imaging
