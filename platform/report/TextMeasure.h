// Text measuring for layout: device independent, in points, without hinting,
// so that layout is the same for the preview, printers and PDF.
#pragma once

#include "platform/report/ReportModel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>

#include <memory>

class QPaintDevice;

namespace kx::report {

class TextMeasure {
public:
    TextMeasure();
    ~TextMeasure();

    // Width in points of a line of text.
    double width(const FontSpec& font, const QString& text);
    // Distance from the top of a line to its baseline, in points.
    double ascent(const FontSpec& font);
    // Distance between the baselines of two lines, in points.
    double lineSpacing(const FontSpec& font);
    // Breaks one line into lines no wider than maxWidth, at spaces where it
    // can and inside a word only when the word alone is too wide.
    QStringList wrap(const FontSpec& font, const QString& line, double maxWidth);

    // The font to draw with on a painter whose unit is one point on the device.
    static QFont drawingFont(const FontSpec& font, const QPaintDevice* device);

private:
    const QFontMetricsF& metrics(const FontSpec& font);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace kx::report
