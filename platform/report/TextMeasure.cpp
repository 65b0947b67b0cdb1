/*
 * Measures text against a 1×1 offscreen image rather than a real device, so the results depend
 * only on the font spec. Fonts are built at twenty times their size, and every metric is divided
 * back by that factor. metrics() keeps one QFontMetricsF per distinct spec in a hash and remembers
 * the last spec used, so repeated calls with the same font skip the lookup. width, ascent,
 * lineSpacing and wrap all measure through metrics(); drawingFont builds the matching font at
 * natural size for a real paint device.
 */
#include "platform/report/TextMeasure.h"

#include <QImage>
#include <QPaintDevice>

namespace kx::report {

namespace {
// Measuring at twenty times the size keeps rounding in the metrics small.
constexpr double kScale = 20.0;

// Shared by measuring and drawing so both get the same family, styles and no hinting; each caller
// sets its own point size.
QFont baseFont(const FontSpec& font) {
    QFont f(font.family);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Specs that differ in family, size or any of the three style flags get different keys, so each
// gets its own metrics object.
QString key(const FontSpec& f) {
    return QStringLiteral("%1|%2|%3%4%5")
        .arg(f.family)
        .arg(f.size)
        .arg(f.bold)
        .arg(f.italic)
        .arg(f.underline);
}
} // namespace

// The metrics are held through shared_ptr, so each one stays at a fixed heap address while the
// hash grows, and lastMetrics points at the cached object rather than owning it.
struct TextMeasure::Impl {
    QImage device{1, 1, QImage::Format_ARGB32};
    QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    FontSpec last;
    QFontMetricsF* lastMetrics = nullptr;
};

TextMeasure::TextMeasure() : d_(std::make_unique<Impl>()) {}
TextMeasure::~TextMeasure() = default;

const QFontMetricsF& TextMeasure::metrics(const FontSpec& font) {
    // Fast path: the same spec as the previous call reuses its metrics without building the key.
    if (d_->lastMetrics && d_->last == font) {
        return *d_->lastMetrics;
    }
    const QString k = key(font);
    auto it = d_->cache.find(k);
    if (it == d_->cache.end()) {
        QFont f = baseFont(font);
        // A point size of size·20·72/dpi makes the font size·20 device pixels tall, whatever the
        // image's dpi: a 10 pt spec gives a 200-pixel font, and dividing its metrics by 20 gives
        // points.
        f.setPointSizeF(font.size * kScale * 72.0 / d_->device.logicalDpiY());
        it = d_->cache.insert(k, std::make_shared<QFontMetricsF>(f, &d_->device));
    }
    d_->last = font;
    d_->lastMetrics = it->get();
    return *d_->lastMetrics;
}

double TextMeasure::width(const FontSpec& font, const QString& text) {
    return metrics(font).horizontalAdvance(text) / kScale;
}

double TextMeasure::ascent(const FontSpec& font) {
    return metrics(font).ascent() / kScale;
}

double TextMeasure::lineSpacing(const FontSpec& font) {
    return metrics(font).lineSpacing() / kScale;
}

// Example: "aa bb" with only "aa" fitting gives "aa " and "bb". Each word keeps its trailing
// spaces, but those spaces are trimmed before measuring.
QStringList TextMeasure::wrap(const FontSpec& font, const QString& line, double maxWidth) {
    QStringList out;
    if (width(font, line) <= maxWidth) {
        out << line;
        return out;
    }
    QString current;
    qsizetype i = 0;
    while (i < line.size()) {
        // Next word with the spaces that follow it.
        qsizetype j = i;
        while (j < line.size() && line[j] != u' ') {
            ++j;
        }
        while (j < line.size() && line[j] == u' ') {
            ++j;
        }
        QString word = line.mid(i, j - i);
        QString candidate = current + word;
        // A word is always accepted onto an empty line, so every step makes progress even when the
        // word alone is too wide.
        if (width(font, QStringView(candidate).trimmed().toString()) <= maxWidth ||
            current.isEmpty()) {
            if (current.isEmpty() && width(font, word.trimmed()) > maxWidth) {
                // A word wider than the box: break it between characters.
                QString piece;
                for (QChar c : word) {
                    // A space never starts a new piece; it stays at the end of the previous one.
                    if (!piece.isEmpty() && width(font, piece + c) > maxWidth && c != u' ') {
                        out << piece;
                        piece.clear();
                    }
                    piece += c;
                }
                current = piece;
            } else {
                current = candidate;
            }
        } else {
            out << current;
            current = word;
        }
        i = j;
    }
    // Guarantees at least one line in the result, even when nothing was collected.
    if (!current.isEmpty() || out.isEmpty()) {
        out << current;
    }
    return out;
}

// The point size is scaled by 72/dpi, so the font is size device units tall, to match a painter
// whose unit is one point.
QFont TextMeasure::drawingFont(const FontSpec& font, const QPaintDevice* device) {
    QFont f = baseFont(font);
    f.setPointSizeF(font.size * 72.0 / device->logicalDpiY());
    return f;
}

} // namespace kx::report
