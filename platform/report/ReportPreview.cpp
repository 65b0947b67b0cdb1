/*
 * Shows a prepared report in a modal dialog with a toolbar for printing, zoom, page turning and
 * closing, above a scroll area that holds a PageView painting one or two pages. Every change of
 * zoom, page, dialog size or printing goes through updateView. It clamps the current page,
 * refreshes the page label and the zoom button text, turns the zoom mode into pixels per point
 * through effectiveZoomPercent, and passes index, facing flag and scale to PageView::show. The
 * dialog and its PageView keep references to the same PreparedReport, so the report must outlive
 * the dialog. Keys and wheel events on the viewport turn pages, and parsePreviewZoom turns text
 * such as "75%" or "FitWidth" into a PreviewZoom.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ReportOutput.h"
#include "platform/report/ReportTexts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace kx::report {

// Accepts only the seven listed percentages, matched exactly after trimming, so "80%" or "75 %"
// fail. It also accepts the three mode names in any letter case, and these get percent 100. On any
// other text it returns false and leaves *zoom unchanged.
bool parsePreviewZoom(const QString& text, PreviewZoom* zoom) {
    const QString t = text.trimmed();
    static const int percents[] = {200, 150, 100, 75, 50, 25, 10};
    for (int p : percents) {
        if (t == QStringLiteral("%1%").arg(p)) {
            *zoom = PreviewZoom{PreviewZoom::Percent, p};
            return true;
        }
    }
    const std::pair<const char*, PreviewZoom::Mode> modes[] = {
        {"FitPage", PreviewZoom::FitPage},
        {"FitWidth", PreviewZoom::FitWidth},
        {"FacingPages", PreviewZoom::FacingPages}};
    for (const auto& [name, mode] : modes) {
        if (t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            *zoom = PreviewZoom{mode, 100};
            return true;
        }
    }
    return false;
}

namespace {
// Used as the margin around the pages and as the space between facing pages, both in the size
// calculation and in painting.
constexpr int kGap = 12; // pixels around and between pages
}

// Draws the current page (and the next one for facing pages) at a scale.
class PageView : public QWidget {
public:
    // With auto-fill on, the grey window colour shows around and between the white pages.
    explicit PageView(const PreparedReport& report, QWidget* parent)
        : QWidget(parent), report_(report) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(pal);
    }

    // The scroll area does not resize its widget, so the view sets its own size from the pages it
    // shows; this gives the scroll bars their range.
    void show(int index, bool facing, double pixelsPerPoint) {
        index_ = index;
        facing_ = facing;
        scale_ = pixelsPerPoint;
        resize(contentSize());
        update();
    }

    // Width is one leading gap plus each page's width and a gap after it; height is the tallest
    // page plus a gap above and below. Example: one 595 x 842 point page at scale 1 gives 12 + 595
    // + 12 = 619 by 842 + 24 = 866. An out-of-range index gives 1 x 1.
    QSize contentSize() const {
        if (index_ < 0 || index_ >= report_.pageCount()) {
            return {1, 1};
        }
        double w = 0, h = 0;
        for (int i : shownPages()) {
            const QSizeF s = report_.pages[i].orientedSize() * scale_;
            w += s.width() + kGap;
            h = std::max(h, s.height());
        }
        return QSize(static_cast<int>(w) + kGap, static_cast<int>(h) + 2 * kGap);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        double x = kGap;
        // x advances exactly as in contentSize, so the painted pages fit the widget size. For each
        // page it draws a dark shadow offset by 3 pixels and a white sheet. It then clips,
        // translates and scales so that paintPage draws in points. save and restore stop each
        // page's transform from reaching the next page.
        for (int i : shownPages()) {
            const PreparedPage& page = report_.pages[i];
            const QSizeF s = page.orientedSize() * scale_;
            const QRectF box(x, kGap, s.width(), s.height());
            p.fillRect(box.translated(3, 3), QColor(64, 64, 64));
            p.fillRect(box, Qt::white);
            p.save();
            p.setClipRect(box);
            p.translate(box.topLeft());
            p.scale(scale_, scale_);
            paintPage(p, page);
            p.restore();
            x += s.width() + kGap;
        }
    }

private:
    // Empty when no page is valid. In facing mode the following page is added only if it exists,
    // so the last page of an odd count shows alone.
    QList<int> shownPages() const {
        QList<int> pages;
        if (index_ >= 0 && index_ < report_.pageCount()) {
            pages << index_;
            if (facing_ && index_ + 1 < report_.pageCount()) {
                pages << index_ + 1;
            }
        }
        return pages;
    }

    const PreparedReport& report_;
    // -1 means nothing is shown until show is called.
    int index_ = -1;
    bool facing_ = false;
    double scale_ = 1;
};

ReportPreview::ReportPreview(const PreparedReport& report, QWidget* parent)
    : QDialog(parent), report_(report) {
    const ReportTexts& texts = reportTexts();
    setWindowTitle(texts.title);
    setModal(true);
    setObjectName(QStringLiteral("reportPreview"));
    resize(820, 900);

    auto* bar = new QHBoxLayout;
    // An empty label gives an icon-only button. NoFocus keeps keyboard focus on the dialog, so the
    // page keys reach keyPressEvent.
    auto button = [&](const char* name, const QString& label, const QString& hint,
                      QStyle::StandardPixmap icon, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        if (label.isEmpty()) {
            b->setIcon(style()->standardIcon(icon));
        } else {
            b->setText(label);
        }
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    print_ = button("printButton", texts.print, texts.print, QStyle::SP_CustomBase, [this] {
        if (printHandler_) {
            printHandler_(this);
            // Printing may prepare the report again for another printer,
            // with another page count.
            updateView();
        }
    });
    // Stays hidden until setPrintHandler receives a non-empty handler.
    print_->setVisible(false);

    zoomButton_ = new QToolButton(this);
    zoomButton_->setObjectName(QStringLiteral("zoomButton"));
    zoomButton_->setToolTip(texts.zoom);
    zoomButton_->setPopupMode(QToolButton::InstantPopup);
    zoomButton_->setAutoRaise(true);
    zoomButton_->setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(zoomButton_);
    menu->setObjectName(QStringLiteral("zoomMenu"));
    // The same seven percentages that parsePreviewZoom accepts.
    for (int p : {200, 150, 100, 75, 50, 25, 10}) {
        menu->addAction(QStringLiteral("%1%").arg(p), this, [this, p] {
            setZoom(PreviewZoom{PreviewZoom::Percent, p});
        });
    }
    menu->addSeparator();
    menu->addAction(texts.fitPage, this, [this] {
        setZoom(PreviewZoom{PreviewZoom::FitPage, 100});
    });
    menu->addAction(texts.fitWidth, this, [this] {
        setZoom(PreviewZoom{PreviewZoom::FitWidth, 100});
    });
    menu->addAction(texts.facingPages, this, [this] {
        setZoom(PreviewZoom{PreviewZoom::FacingPages, 100});
    });
    zoomButton_->setMenu(menu);
    bar->addWidget(zoomButton_);

    button("firstButton", {}, texts.first, QStyle::SP_MediaSkipBackward, [this] { firstPage(); });
    button("previousButton", {}, texts.previous, QStyle::SP_MediaSeekBackward,
           [this] { previousPage(); });
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    pageLabel_->setMinimumWidth(90);
    pageLabel_->setAlignment(Qt::AlignCenter);
    bar->addWidget(pageLabel_);
    button("nextButton", {}, texts.next, QStyle::SP_MediaSeekForward, [this] { nextPage(); });
    button("lastButton", {}, texts.last, QStyle::SP_MediaSkipForward, [this] { lastPage(); });
    bar->addStretch(1);
    button("closeButton", texts.close, texts.close, QStyle::SP_CustomBase, [this] { accept(); });

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageArea"));
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(report_, scroll_);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(false);
    // Filtering the viewport lets wheel events at either scroll end turn the page before the
    // scroll area consumes them.
    scroll_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);
    setFocusPolicy(Qt::StrongFocus);
    // Called last because it needs the label, the zoom button, the scroll area and the view to
    // exist.
    updateView();
}

void ReportPreview::setPrintHandler(std::function<void(QWidget*)> handler) {
    printHandler_ = std::move(handler);
    print_->setVisible(static_cast<bool>(printHandler_));
}

void ReportPreview::setZoom(const PreviewZoom& zoom) {
    zoom_ = zoom;
    updateView();
}

void ReportPreview::setPage(int page) {
    // Keeps the page within 1 and the page count; with no pages it stays at 1.
    page_ = std::clamp(page, 1, std::max(1, pageCount()));
    updateView();
}

QString ReportPreview::pageLabelText() const {
    return pageLabel_->text();
}

// Works in pixels per point and converts back to a percentage of on-screen 100%. The fit modes
// subtract the gaps, and FitWidth also subtracts a scroll bar width. Example at 96 dpi: onScreen
// is 1.333; with a 800-pixel viewport w is 776; with a 16-pixel scroll bar and a 595-point page,
// FitWidth gives 760 / 595 = 1.277 ppp, which is about 95.8%. Only the current page's size is
// used, including for the facing page.
double ReportPreview::effectiveZoomPercent() const {
    if (pageCount() == 0) {
        return 100;
    }
    const QSizeF page = report_.pages[page_ - 1].orientedSize();
    const QSize area = scroll_->viewport()->size();
    const double onScreen = logicalDpiX() / 72.0; // pixels per point at 100%
    const double w = std::max(1, area.width() - 2 * kGap);
    const double h = std::max(1, area.height() - 2 * kGap);
    double ppp = onScreen;
    switch (zoom_.mode) {
    case PreviewZoom::Percent:
        ppp = onScreen * zoom_.percent / 100.0;
        break;
    case PreviewZoom::FitPage:
        ppp = std::min(w / page.width(), h / page.height());
        break;
    case PreviewZoom::FitWidth:
        ppp = (w - style()->pixelMetric(QStyle::PM_ScrollBarExtent)) / page.width();
        break;
    case PreviewZoom::FacingPages:
        ppp = std::min((w - kGap) / (2 * page.width()), h / page.height());
        break;
    }
    // The 0.01 floor keeps the scale positive when the viewport is tiny.
    return std::max(ppp, 0.01) / onScreen * 100.0;
}

void ReportPreview::updateView() {
    // Clamps again because printing can prepare the report anew with another page count.
    page_ = std::clamp(page_, 1, std::max(1, pageCount()));
    const ReportTexts& texts = reportTexts();
    pageLabel_->setText(
        QStringLiteral("%1 %2/%3").arg(texts.page).arg(pageCount() ? page_ : 0).arg(pageCount()));
    zoomButton_->setText(zoom_.mode == PreviewZoom::Percent
                             ? QStringLiteral("%1%").arg(zoom_.percent)
                         : zoom_.mode == PreviewZoom::FitPage  ? texts.fitPage
                         : zoom_.mode == PreviewZoom::FitWidth ? texts.fitWidth
                                                               : texts.facingPages);
    // Turns the percentage back into pixels per point for the view.
    const double ppp = effectiveZoomPercent() / 100.0 * logicalDpiX() / 72.0;
    // -1 makes the view show nothing when there are no pages.
    view_->show(pageCount() ? page_ - 1 : -1, zoom_.mode == PreviewZoom::FacingPages, ppp);
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The fit modes depend on the viewport size, so every resize recomputes the scale.
    updateView();
}

// PageDown/Right and PageUp/Left turn the page and scroll back to the top. Home and End only
// change the page. Up and Down scroll by one step, and other keys go to QDialog.
void ReportPreview::keyPressEvent(QKeyEvent* event) {
    QScrollBar* vbar = scroll_->verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        nextPage();
        vbar->setValue(vbar->minimum());
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        previousPage();
        vbar->setValue(vbar->minimum());
        break;
    case Qt::Key_Home:
        firstPage();
        break;
    case Qt::Key_End:
        lastPage();
        break;
    case Qt::Key_Down:
        vbar->setValue(vbar->value() + vbar->singleStep());
        break;
    case Qt::Key_Up:
        vbar->setValue(vbar->value() - vbar->singleStep());
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Rolling down at the bottom opens the next page at its top, and rolling up at the top opens the
// previous page at its bottom. Returning true consumes the event. In every other case, including
// the first and last page, the event passes on and the scroll area scrolls normally.
bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    // The wheel scrolls the page and turns it at either end.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* vbar = scroll_->verticalScrollBar();
        const int dy = wheel->angleDelta().y();
        if (dy < 0 && vbar->value() >= vbar->maximum() && page_ < pageCount()) {
            nextPage();
            vbar->setValue(vbar->minimum());
            return true;
        }
        if (dy > 0 && vbar->value() <= vbar->minimum() && page_ > 1) {
            previousPage();
            vbar->setValue(vbar->maximum());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kx::report
