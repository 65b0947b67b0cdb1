/*
 * Builds one page as a widget: the optional wallpaper is resolved and decoded through the
 * PageEnvironment, then the master page's objects and the page's own objects are created as its
 * children and chained for keyboard focus by TabOrder. objects_ keeps master objects before page
 * objects, so name lookups walk it backwards to prefer the page's own. paintEvent draws the
 * background on every paint from the kept keys and the decoded wallpaper. leave() only forwards to
 * the objects that can hold table windows.
 */
#include "player/PageWidget.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace kx::player {

PageWidget::PageWidget(const PubPage& page, const PubPage& master, PageEnvironment& env, QSize size,
                       QWidget* parent, QStringList* warnings)
    : QWidget(parent), name_(page.name), keys_(page.keys) {
    setObjectName(page.name);
    setFixedSize(size);
    // An empty or blank PageWallPaper skips the wallpaper. A name that resolves to no file is
    // never passed to image(). warnings is written to without a check, so callers must pass a
    // list.
    const QString wallpaper = keys_.value("PageWallPaper").trimmed();
    if (!wallpaper.isEmpty()) {
        const QString file = env.resolveFile(wallpaper);
        wallpaper_ = file.isEmpty() ? QImage() : env.image(file);
        if (wallpaper_.isNull()) {
            warnings->append(QStringLiteral("RUNTIME.PUB line %1: the wallpaper %2 cannot be shown")
                                 .arg(keys_.line("PageWallPaper"))
                                 .arg(wallpaper));
        }
    }
    struct Ordered {
        int tab;
        QWidget* widget;
    };
    QList<Ordered> focusable;
    // The master page goes first. Later Qt siblings are drawn above earlier ones, so page objects
    // cover master objects.
    for (const PubPage* source : {&master, &page}) {
        for (const PubObject& o : source->objects) {
            QString error;
            QWidget* w = createPageObject(o, env, this, &error);
            if (!w) {
                warnings->append(error);
                continue;
            }
            objects_.append(w);
            // Only widgets that accept focus join the tab chain; an object without TabOrder counts
            // as 1000.
            if (w->focusPolicy() != Qt::NoFocus) {
                focusable.append({o.keys.intValue("TabOrder", 1000), w});
            }
        }
    }
    // A stable sort keeps creation order among equal TabOrder values. For example, two objects
    // without TabOrder (both 1000) stay master-first.
    std::stable_sort(focusable.begin(), focusable.end(),
                     [](const Ordered& a, const Ordered& b) { return a.tab < b.tab; });
    // Each widget is chained to the one before it; with fewer than two focusable widgets nothing
    // is chained.
    for (qsizetype i = 1; i < focusable.size(); ++i) {
        QWidget::setTabOrder(focusable[i - 1].widget, focusable[i].widget);
    }
}

QWidget* PageWidget::object(const QString& name) const {
    // Page objects stand above master objects, so the page's own come first.
    for (auto it = objects_.crbegin(); it != objects_.crend(); ++it) {
        // The requested name is trimmed and compared without regard to letter case against each
        // widget's objectName.
        if ((*it)->objectName().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            return *it;
        }
    }
    return nullptr;
}

void PageWidget::leave() {
    for (QWidget* w : objects_) {
        // Only HostingObject widgets can hold a table window; buttons, entries and lists are
        // skipped.
        if (auto* h = qobject_cast<HostingObject*>(w)) {
            h->notifyChildWindows(1);
        }
    }
}

// PageStyle 0: PageColor; 1: gradient from PageGradient1 to PageGradient2
// (PageGradientDir 0 left to right, 1 top to bottom); 2: wallpaper on PageColor
// (WallpaperStyle 0 tiled, 1 centred, 2 stretched).
void PageWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // PageColor is painted first in every style, so it shows under a gradient, around a centred
    // wallpaper, and alone for an unknown style. An invalid colour falls back to white.
    const QColor color = windowsColor(keys_.intValue("PageColor", 0xFFFFFF), Qt::white);
    p.fillRect(rect(), color);
    // Without an explicit PageStyle, a loaded wallpaper selects style 2 and otherwise style 0. An
    // explicit style 2 with no wallpaper leaves just the colour.
    const int style = keys_.intValue("PageStyle", wallpaper_.isNull() ? 0 : 2);
    if (style == 1) {
        const bool vertical = keys_.intValue("PageGradientDir", 0) == 1;
        // The gradient runs along one edge. On an 800x600 page it goes from (0,0) to (800,0), or
        // to (0,600) when vertical.
        QLinearGradient g(0, 0, vertical ? 0 : width(), vertical ? height() : 0);
        // An invalid gradient colour falls back to the page colour.
        g.setColorAt(0, windowsColor(keys_.intValue("PageGradient1", 0), color));
        g.setColorAt(1, windowsColor(keys_.intValue("PageGradient2", 0), color));
        p.fillRect(rect(), g);
    } else if (style == 2 && !wallpaper_.isNull()) {
        // Any WallpaperStyle other than 0 or 1, including a missing key, stretches the wallpaper.
        switch (keys_.intValue("WallpaperStyle", 2)) {
        case 0:
            p.drawTiledPixmap(rect(), QPixmap::fromImage(wallpaper_));
            break;
        case 1: {
            // A 200x100 picture on an 800x600 page is centred on (399,299), so its top-left lands
            // at (300,250). A picture larger than the page is cut off on all sides.
            QRect r(QPoint(0, 0), wallpaper_.size());
            r.moveCenter(rect().center());
            p.drawImage(r, wallpaper_);
            break;
        }
        default:
            // Smooth scaling is switched on only for the stretched case, where the picture is
            // resized.
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(rect(), wallpaper_);
            break;
        }
    }
}

} // namespace kx::player
