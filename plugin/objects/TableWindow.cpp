/*
 * Implements the frameless table window: a TableGrid fills the top and a navigator panel, 27
 * pixels high, sits at the bottom with a KesDBNavigator bound to the table's data source.
 * resizeEvent does the layout and the constructor also calls it directly. Host window messages
 * arrive as WindowMessageEvent and go either to HostObjectMessage or to the table's
 * EndScrollMessage.
 */
#include "plugin/objects/TableWindow.h"

#include "platform/host/WindowMessage.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/controls/KesDBNavigator.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/NavigatorHints.h"
#include "plugin/objects/TableGrid.h"

#include <QCloseEvent>
#include <QPainter>

namespace kx::plugin {

using kx::host::WindowMessageEvent;

TableWindow::TableWindow(TADOTableForm& table) : table_(table) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle("ADOTableForm");
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont f("Arial");
    f.setPixelSize(12);
    setFont(f);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    resize(318, 234);
    grid_ = new TableGrid(this, &table);
    grid_->setObjectName("DBGrid");
    navPanel_ = new QWidget(this);
    navPanel_->setObjectName("NavPanel");
    navigator_ = new KesDBNavigator(navPanel_);
    navigator_->setObjectName("DBNavigator");
    navigator_->setGeometry(2, 2, 260, 25);
    navigator_->SetDataSource(&table.DataSource());
    navigator_->SetHints(NavigatorHintList());
    // Lays out the grid and panel once now, because no resize event has arrived yet; the event
    // argument is unused, so nullptr is fine.
    resizeEvent(nullptr);
}

TableWindow::~TableWindow() = default;

void TableWindow::resizeEvent(QResizeEvent*) {
    // With the panel shown in a 318x234 window, the grid gets 318x207 and the panel sits at y 207,
    // 27 high; a hidden panel gives the grid the full height.
    const int navHeight = navPanel_->isVisibleTo(this) || !navPanel_->isHidden() ? 27 : 0;
    grid_->setGeometry(0, 0, width(), height() - navHeight);
    navPanel_->setGeometry(0, height() - navHeight, width(), navHeight);
}

void TableWindow::CentreNavigator(int width) {
    // For width 318 and the navigator's 260 pixels, x becomes 159 - 130 = 29; the vertical
    // position stays as it is.
    navigator_->move(width / 2 - navigator_->width() / 2, navigator_->y());
}

void TableWindow::closeEvent(QCloseEvent* e) {
    // Closing by the system only hides; the table object stays open.
    e->ignore();
    hide();
}

bool TableWindow::event(QEvent* e) {
    return GuardEvent([&] {
        if (e->type() == WindowMessageEvent::eventType(kx::host::KX_WM_TABLE_WINDOW)) {
            auto* m = static_cast<WindowMessageEvent*>(e);
            HostObjectMessage(m->wParam(), m->lParam());
            return true;
        }
        if (e->type() == WindowMessageEvent::eventType(kx::host::KX_WM_END_SCROLL)) {
            auto* m = static_cast<WindowMessageEvent*>(e);
            table_.EndScrollMessage(m->wParam());
            return true;
        }
        return QWidget::event(e);
    });
}

void TableWindow::HostObjectMessage(intptr_t wParam, intptr_t lParam) {
    switch (lParam) {
    case 1:
        table_.CommitEdits(false);
        break;
    case 2:
    case 4: {
        QWidget* parent = parentWidget();
        // The window is resized and shown only when it does not already cover the parent's rect.
        if (parent && parent->rect() != rect()) {
            setGeometry(0, 0, parent->width(), parent->height());
            show();
        }
        if (!navPanel_->isHidden()) {
            CentreNavigator(width());
        }
        break;
    }
    case 5:
        // wParam carries a QPainter* in this process (the device context).
        if (wParam != 0) {
            render(reinterpret_cast<QPainter*>(wParam), QPoint(0, 0));
        }
        break;
    case 6:
        lastResult_ = 0;
        break;
    default:
        break;
    }
}

} // namespace kx::plugin
