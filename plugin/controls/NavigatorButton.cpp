/*
 * Draws the navigator's glyphs as vector paths in a 16 by 16 box, painted over the style's
 * tool-button panel. NavigatorGlyph maps each button kind to a filled path and a stroked path,
 * built in part from two small shape helpers. paintEvent scales the box to the button and draws
 * both paths in the palette's button text colour for its enabled state.
 */
#include "plugin/controls/NavigatorButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QtMath>

namespace kx::plugin {

namespace {

// Puts the tip at tipX on the middle line y = 8 and the upright base at baseX from y = 3 to 13. A
// tipX below baseX points the triangle left.
QPainterPath Triangle(qreal tipX, qreal baseX) {
    QPainterPath p;
    p.moveTo(tipX, 8);
    p.lineTo(baseX, 3);
    p.lineTo(baseX, 13);
    p.closeSubpath();
    return p;
}

// An upright bar 2 units wide spanning y = 3 to 13, the same height as a triangle's base.
QPainterPath Bar(qreal x) {
    QPainterPath p;
    p.addRect(QRectF(x, 3, 2, 10));
    return p;
}

} // namespace

NavigatorGlyphPaths NavigatorGlyph(NavigateButton b) {
    NavigatorGlyphPaths g;
    switch (b) {
    case nbFirst:
        // The bar at x 3 to 5 sits left of a left-pointing triangle; nbLast mirrors this with the
        // bar at x 11 to 13.
        g.fill = Bar(3) + Triangle(5.5, 12.5);
        break;
    case nbPrior:
        g.fill = Triangle(4.5, 11.5);
        break;
    case nbNext:
        g.fill = Triangle(11.5, 4.5);
        break;
    case nbLast:
        g.fill = Triangle(10.5, 3.5) + Bar(11);
        break;
    case nbInsert:
        g.stroke.moveTo(8, 3);
        g.stroke.lineTo(8, 13);
        g.stroke.moveTo(3, 8);
        g.stroke.lineTo(13, 8);
        break;
    case nbDelete:
        g.stroke.moveTo(3, 8);
        g.stroke.lineTo(13, 8);
        break;
    case nbEdit: {
        // A pencil lying from bottom left to top right.
        QPainterPath body;
        body.moveTo(3, 13);
        body.lineTo(3.8, 10.2);
        body.lineTo(10.5, 3.5);
        body.lineTo(12.5, 5.5);
        body.lineTo(5.8, 12.2);
        body.closeSubpath();
        g.fill = body;
        break;
    }
    case nbPost:
        g.stroke.moveTo(3, 8.5);
        g.stroke.lineTo(6.5, 12);
        g.stroke.lineTo(13, 4.5);
        break;
    case nbCancel:
        g.stroke.moveTo(4, 4);
        g.stroke.lineTo(12, 12);
        g.stroke.moveTo(12, 4);
        g.stroke.lineTo(4, 12);
        break;
    case nbRefresh: {
        // Three quarters of a circle with an arrow head at its open end.
        g.stroke.arcMoveTo(QRectF(3.5, 3.5, 9, 9), 90);
        g.stroke.arcTo(QRectF(3.5, 3.5, 9, 9), 90, 270);
        QPainterPath head;
        head.moveTo(8, 1);
        head.lineTo(11.5, 4);
        head.lineTo(8, 7);
        head.closeSubpath();
        g.fill = head;
        break;
    }
    }
    return g;
}

NavigatorButton::NavigatorButton(NavigateButton kind, QWidget* parent)
    : QToolButton(parent), kind_(kind) {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Draws the style's button panel, then the glyph scaled to the button and
// coloured by the palette of the button's state.
void NavigatorButton::paintEvent(QPaintEvent*) {
    QStylePainter sp(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the panel and frame, leaving the middle
    // for the glyph.
    option.text.clear();
    option.icon = QIcon();
    sp.drawComplexControl(QStyle::CC_ToolButton, option);

    // Example: a 30 by 24 button gives side 14.4, scale 0.9 and an offset of (7.8, 4.8). Below 4
    // pixels only the panel is drawn.
    const qreal side = qMin(width(), height()) * 0.6;
    if (side < 4) {
        return;
    }
    QPainter& p = sp;
    p.setRenderHint(QPainter::Antialiasing);
    const qreal scale = side / 16;
    p.translate((width() - side) / 2, (height() - side) / 2);
    if (isDown()) {
        // The pressed offset is applied before scale, so it stays one device pixel at any button
        // size.
        p.translate(1, 1);
    }
    p.scale(scale, scale);
    const QColor colour =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const NavigatorGlyphPaths g = NavigatorGlyph(kind_);
    if (!g.fill.isEmpty()) {
        p.fillPath(g.fill, colour);
    }
    if (!g.stroke.isEmpty()) {
        // The pen width of 2 is in box units, so the stroke thickens along with the scale.
        p.strokePath(g.stroke, QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

} // namespace kx::plugin
