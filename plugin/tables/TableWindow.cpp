/*
 * A frameless window that holds the table grid above a navigator panel. The system close button
 * only hides it. Host window messages arrive as custom events: table-window messages are
 * dispatched by their lParam code and end-scroll messages go to the table object. TableNavigator
 * builds one button per kButtons entry, and each click runs that entry's function on the table
 * through RunGuarded.
 */
#include "plugin/tables/TableWindow.h"

#include "platform/host/WindowMessage.h"
#include "plugin/host/ErrorReporting.h"
#include "plugin/tables/DBTable.h"
#include "plugin/tables/TableGrid.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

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
    grid_ = new TableGrid(this);
    grid_->setObjectName("DBGrid");
    navPanel_ = new QWidget(this);
    navPanel_->setObjectName("NavPanel");
    navigator_ = new TableNavigator(table, navPanel_);
    navigator_->setObjectName("DBNavigator");
    navigator_->setGeometry(2, 2, 260, 25);
    // The layout runs once at the initial size; the event argument is unused, so nullptr is
    // allowed.
    resizeEvent(nullptr);
}

TableWindow::~TableWindow() = default;

void TableWindow::resizeEvent(QResizeEvent*) {
    // Unless the panel was hidden explicitly the navigator strip is 27 pixels, otherwise 0 and the
    // grid fills the window; at the initial 318x234 the grid is 207 pixels tall.
    const int navHeight = navPanel_->isVisibleTo(this) || !navPanel_->isHidden() ? 27 : 0;
    grid_->setGeometry(0, 0, width(), height() - navHeight);
    navPanel_->setGeometry(0, height() - navHeight, width(), navHeight);
}

void TableWindow::CentreNavigator(int width) {
    // Only x changes: in a 318-wide window a 260-wide navigator goes to 159-130=29.
    navigator_->move(width / 2 - navigator_->width() / 2, navigator_->y());
}

void TableWindow::closeEvent(QCloseEvent* e) {
    // Closing by the system only hides; the table object stays open.
    e->ignore();
    hide();
}

bool TableWindow::event(QEvent* e) {
    if (e->type() == WindowMessageEvent::eventType(kx::host::KX_WM_TABLE_WINDOW)) {
        auto* m = static_cast<WindowMessageEvent*>(e);
        // Both message kinds are marked handled and are not passed on to QWidget::event.
        RunGuarded([&] { HostObjectMessage(m->wParam(), m->lParam()); });
        return true;
    }
    if (e->type() == WindowMessageEvent::eventType(kx::host::KX_WM_END_SCROLL)) {
        auto* m = static_cast<WindowMessageEvent*>(e);
        RunGuarded([&] { table_.EndScrollMessage(m->wParam()); });
        return true;
    }
    return QWidget::event(e);
}

void TableWindow::HostObjectMessage(intptr_t wParam, intptr_t lParam) {
    switch (lParam) {
    case 1:
        table_.CommitEdits(false);
        break;
    case 2:
    case 4: {
        QWidget* parent = parentWidget();
        // The window is resized to fill its parent and shown only when its rect differs from the
        // parent's; if the sizes already match, it is not shown here.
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

namespace {

struct NavButton {
    const char* text;
    void (*run)(TADOTableForm&);
};

// The order of this table fixes both the button order and the hint index in SetHints: hint 0 goes
// to "|<" and hint 9 to "@".
const NavButton kButtons[] = {
    {"|<", [](TADOTableForm& t) { t.First(); }},
    {"<", [](TADOTableForm& t) { t.Prior(); }},
    {">", [](TADOTableForm& t) { t.Next(); }},
    {">|", [](TADOTableForm& t) { t.Last(); }},
    {"+", [](TADOTableForm& t) { t.AddRecord(); }},
    {"-", [](TADOTableForm& t) { t.DeleteRecord(); }},
    {"^", [](TADOTableForm& t) { t.ADODataSet().Edit(); }},
    {"v", [](TADOTableForm& t) { t.CommitEdits(true); }},
    {"x", [](TADOTableForm& t) { t.CancelEdits(); }},
    {"@", [](TADOTableForm& t) { t.Refresh(); }},
};

} // namespace

TableNavigator::TableNavigator(TADOTableForm& table, QWidget* parent)
    : QWidget(parent), table_(table) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const NavButton& b : kButtons) {
        auto* button = new QToolButton(this);
        button->setText(b.text);
        button->setFixedSize(26, 25);
        connect(button, &QToolButton::clicked, this,
                [this, run = b.run] { RunGuarded([&] { run(table_); }); });
        layout->addWidget(button);
        buttons_.append(button);
    }
}

void TableNavigator::SetHints(const QStringList& hints) {
    // Extra hints, or buttons without a hint, are left alone.
    for (int i = 0; i < buttons_.size() && i < hints.size(); ++i) {
        buttons_[i]->setToolTip(hints[i]);
    }
}

} // namespace kx::plugin
