// NavigatorButton: one button of the navigator bar. Its glyph (first, prior,
// next, last, insert, delete, edit, post, cancel, refresh) is a vector path
// drawn at paint time, so it stays crisp at any device pixel ratio and takes
// the palette's button text colour of the button's own state (greyed when
// disabled).
//
//   auto* b = new NavigatorButton(nbNext, bar);
#pragma once

#include <QPainterPath>
#include <QToolButton>

namespace kx::plugin {

enum NavigateButton {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh
};
constexpr int kNavButtonCount = 10;

// A glyph in a 16 x 16 box: the part filled and the part stroked with a pen
// of width 2 (both in box units).
struct NavigatorGlyphPaths {
    QPainterPath fill;
    QPainterPath stroke;
};

// The glyph of button b, in box units.
NavigatorGlyphPaths NavigatorGlyph(NavigateButton b);

class NavigatorButton : public QToolButton {
public:
    NavigatorButton(NavigateButton kind, QWidget* parent);
    NavigateButton Kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    NavigateButton kind_;
};

} // namespace kx::plugin
