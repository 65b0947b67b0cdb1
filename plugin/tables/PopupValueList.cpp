/*
 * Builds a frameless, always-on-top tool window around one lookup list box, and runs a nested
 * event loop in Popup until End records a result. While Popup runs, an application-wide event
 * filter cancels on left or right clicks outside the window, swallows outside mouse moves, and
 * turns Escape and Enter into a result. It forwards all other keys to the list box. The list box
 * callbacks, close, hide and loss of application activation also call End, and the first result
 * recorded wins. A scope guard releases the mouse, removes the filter and hides the window on
 * every exit from Popup.
 */
#include "plugin/tables/PopupValueList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace kx::plugin {

// WindowDoesNotAcceptFocus and WA_ShowWithoutActivating leave keyboard focus in the calling
// window, so keys reach this form only through the event filter.
TPopupValueListForm::TPopupValueListForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("PopupValueListForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    resize(kDesignWidth, 193);
    listBox_ = new DBLookupListBox(this);
    listBox_->setObjectName(QStringLiteral("DBListBox"));
    listBox_->setGeometry(0, 0, kDesignWidth, 154);
    listBox_->setFocusPolicy(Qt::NoFocus);
    listBox_->SetRowCount(kDesignRowCount);
    // A pick in the list ends with OK; the list box's own key ending reports OK or cancel through
    // its bool.
    listBox_->OnPick = [this] { End(prOK); };
    listBox_->OnKeyEnd = [this](bool ok) { End(ok ? prOK : prCancel); };
}

// Removes the filter only when destroyed mid-Popup; otherwise the Finish guard has already removed
// it.
TPopupValueListForm::~TPopupValueListForm() {
    if (running_) {
        qApp->removeEventFilter(this);
    }
}

void TPopupValueListForm::SetClientWidth(int width) {
    resize(width, height());
    listBox_->resize(width, listBox_->height());
}

// right() and bottom() are inclusive, hence the +1. Example: area right 1919, width 182, x 1800
// gives 1982 > 1920, so x becomes max(left, 1738) = 1738. It only pulls left or up, never pushing
// a window that starts left of or above the area.
QPoint TPopupValueListForm::KeepInside(QPoint pos, QSize size, const QRect& area) {
    int x = pos.x(), y = pos.y();
    if (x + size.width() > area.right() + 1) {
        x = std::max(area.left(), area.right() + 1 - size.width());
    }
    if (y + size.height() > area.bottom() + 1) {
        y = std::max(area.top(), area.bottom() + 1 - size.height());
    }
    return {x, y};
}

// Widgets count when they are this form or inside it; a QWindow counts only when it is this form's
// own native handle.
bool TPopupValueListForm::IsOwn(QObject* o) const {
    if (auto* w = qobject_cast<QWidget*>(o)) {
        return w == this || isAncestorOf(w);
    }
    if (auto* win = qobject_cast<QWindow*>(o)) {
        return windowHandle() && win == windowHandle();
    }
    return false;
}

bool TPopupValueListForm::Popup(QPoint pos) {
    listBox_->PopupMode = true;
    listBox_->move(0, 0);
    resize(width(), listBox_->height());

    // With no screen at all, the position is used unclamped.
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        pos = KeepInside(pos, size(), screen->availableGeometry());
    }
    move(pos);
    // Recorded so that a popup opened while the application is inactive is not cancelled at once
    // by the activation check.
    const bool wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // The filter comes first, so that no input reaches other windows once
    // the window shows.
    result_ = prNone;
    running_ = true;
    qApp->installEventFilter(this);
    // The destructor runs on normal return and on exceptions from processEvents, so the filter,
    // grab and visibility never outlive the call.
    struct Finish {
        TPopupValueListForm& f;
        ~Finish() {
            if (QWidget::mouseGrabber() == &f) {
                f.releaseMouse();
            }
            qApp->removeEventFilter(&f);
            f.running_ = false;
            f.hide();
        }
    } finish{*this};
    show();
    // Lets the show take effect; the grab is then taken only if some widget already holds it.
    QCoreApplication::processEvents();
    if (QWidget::mouseGrabber()) {
        grabMouse();
    }
    while (result_ == prNone) {
        // Blocks until events arrive, then checks for shutdown, hiding or lost activation after
        // each batch.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (QCoreApplication::closingDown() || !isVisible() ||
            (wasActive && QGuiApplication::applicationState() != Qt::ApplicationActive)) {
            End(prCancel);
        }
    }
    return result_ == prOK;
}

bool TPopupValueListForm::eventFilter(QObject* watched, QEvent* e) {
    if (!running_) {
        return false;
    }
    // Returns false so other receivers still see the state change.
    if (e->type() == QEvent::ApplicationStateChange && watched == qApp &&
        QGuiApplication::applicationState() != Qt::ApplicationActive) {
        End(prCancel);
        return false;
    }
    // Events for the form's own widgets pass through untouched, so clicks in the list reach the
    // list box.
    if (IsOwn(watched)) {
        return false;
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: {
        const auto* m = static_cast<QMouseEvent*>(e);
        // A middle-button press outside is swallowed without ending the popup.
        if (m->button() == Qt::LeftButton || m->button() == Qt::RightButton) {
            End(prCancel);
        }
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseMove:
        return true;
    case QEvent::KeyPress: {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
            End(prCancel);
        } else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            End(prOK);
        } else {
            // Arrows and letters move the highlight in the list.
            QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                           ushort(k->count()));
            // PopupMode is off only for the synchronous sendEvent and back on before returning.
            listBox_->PopupMode = false;
            QCoreApplication::sendEvent(listBox_, &copy);
            listBox_->PopupMode = true;
        }
        return true;
    }
    default:
        return false;
    }
}

void TPopupValueListForm::closeEvent(QCloseEvent* e) {
    End(prCancel);
    QWidget::closeEvent(e);
}

// A hide outside Popup records nothing.
void TPopupValueListForm::hideEvent(QHideEvent* e) {
    if (running_) {
        End(prCancel);
    }
    QWidget::hideEvent(e);
}

} // namespace kx::plugin
