/*
 * Builds a bar of ten NavigatorButton widgets over one data source and turns each click into a
 * data set call. A private DataLink subclass hears the source's active, data, scroll and editing
 * notices and re-runs UpdateButtons, which enables each button from the data set's state, record
 * number and record count. Clicks run BtnClick inside RunGuarded, between the BeforeAction and
 * OnClick callbacks. The delete button goes through Delete, which asks with the shared prompt,
 * requeries and restores the position. Layout splits the widget's width among the visible buttons
 * on every resize and every change of the visible set.
 */
#include "plugin/controls/KesDBNavigator.h"

#include "platform/dataset/DataLink.h"
#include "platform/dataset/DataSet.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Keeps the data set's controls disabled for its scope. The destructor enables them again, even
// while an exception from the guarded calls unwinds.
struct ControlsOff {
    DataSet& ds;
    explicit ControlsOff(DataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

} // namespace

// Hears every change of state, position and data of the navigator's source.
class KesDBNavigator::Link : public DataLink {
public:
    explicit Link(KesDBNavigator* nav) : nav_(nav) {}

protected:
    void ActiveChanged() override { nav_->UpdateButtons(); }
    void DataSetChanged() override { nav_->UpdateButtons(); }
    void DataSetScrolled(int) override { nav_->UpdateButtons(); }
    void EditingChanged() override { nav_->UpdateButtons(); }

private:
    KesDBNavigator* nav_;
};

// Loaded from the message table on first call and kept for the process. Callers may assign a new
// text through the returned reference.
QString& KesDBNavigator::DeletePrompt() {
    static QString text = QString::fromStdString(LoadString(msDeleteRecord));
    return text;
}

QString& KesDBNavigator::DeleteTitle() {
    static QString text = QString::fromStdString(LoadString(msConfirm));
    return text;
}

// The default asks through a modal OK/Cancel box over the active window. Assigning to the returned
// reference replaces the dialog for every navigator.
std::function<bool(const QString&, const QString&)>& KesDBNavigator::Confirm() {
    static std::function<bool(const QString&, const QString&)> ask = [](const QString& text,
                                                                        const QString& caption) {
        return QMessageBox::question(QApplication::activeWindow(), caption, text,
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    return ask;
}

KesDBNavigator::KesDBNavigator(QWidget* parent)
    : QWidget(parent), link_(std::make_unique<Link>(this)) {
    // Button i gets kind NavigateButton(i), so buttons_ is indexed by the enum and kNavButtonCount
    // must match its ten values.
    for (int i = 0; i < kNavButtonCount; ++i) {
        auto* b = new NavigatorButton(NavigateButton(i), this);
        b->setObjectName(QStringLiteral("NavButton%1").arg(i));
        connect(b, &QToolButton::clicked, this,
                [this, i] { RunGuarded([&] { BtnClick(NavigateButton(i)); }); });
        buttons_[i] = b;
    }
    // No source is set yet, so UpdateButtons finds no active link and disables all ten buttons.
    Layout();
    UpdateButtons();
}

KesDBNavigator::~KesDBNavigator() {
    // Detaches from the source before link_ is destroyed, so the source keeps no link to a deleted
    // object.
    link_->SetDataSource(nullptr);
}

void KesDBNavigator::SetDataSource(DataSource* source) {
    link_->SetDataSource(source);
    UpdateButtons();
}

DataSource* KesDBNavigator::GetDataSource() const {
    return link_->GetDataSource();
}

void KesDBNavigator::UpdateButtons() {
    // An inactive link counts as no data set, which leaves every entry of on false and every
    // button disabled.
    DataSet* ds = link_->Active() ? link_->GetDataSet() : nullptr;
    bool on[kNavButtonCount] = {};
    if (ds) {
        const DataSetState state = ds->State();
        const bool editing = state == dsEdit || state == dsInsert;
        const int count = ds->RecordCount();
        const int at = ds->RecNo();
        // A new record counts as past the last; leaving it posts or cancels it.
        const bool up = state == dsInsert ? count > 0 : at > 1;
        const bool down = state == dsInsert ? count > 0 : at < count;
        const bool modify = ds->CanModify() && !link_->ReadOnly();
        // Example: browsing record 1 of 3 gives up false and down true. In dsInsert with 3 records
        // both are true, and with 0 records both are false.
        on[nbFirst] = on[nbPrior] = up;
        on[nbNext] = on[nbLast] = down;
        on[nbInsert] = modify && state != dsInsert;
        on[nbDelete] = modify && !editing && count > 0;
        on[nbEdit] = modify && !editing && count > 0;
        on[nbPost] = on[nbCancel] = editing;
        on[nbRefresh] = !editing;
    }
    for (int i = 0; i < kNavButtonCount; ++i) {
        buttons_[i]->setEnabled(on[i]);
    }
}

void KesDBNavigator::SetVisibleButtons(uint32_t buttons) {
    // Bits above kNavButtonCount are dropped, so an out-of-range value shows no extra button.
    visible_ = buttons & kAllNavButtons;
    Layout();
}

void KesDBNavigator::SetHints(const QStringList& hints) {
    // Hints beyond the tenth are ignored.
    for (int i = 0; i < kNavButtonCount && i < hints.size(); ++i) {
        buttons_[i]->setToolTip(hints[i]);
    }
}

QStringList KesDBNavigator::Hints() const {
    QStringList list;
    for (NavigatorButton* b : buttons_) {
        list << b->toolTip();
    }
    return list;
}

bool KesDBNavigator::event(QEvent* e) {
    return GuardEvent([&] { return QWidget::event(e); });
}

void KesDBNavigator::resizeEvent(QResizeEvent*) {
    Layout();
}

void KesDBNavigator::Layout() {
    int count = 0;
    for (int i = 0; i < kNavButtonCount; ++i) {
        count += (visible_ >> i) & 1;
    }
    int x = 0, n = 0;
    for (int i = 0; i < kNavButtonCount; ++i) {
        if (!((visible_ >> i) & 1)) {
            buttons_[i]->hide();
            continue;
        }
        // Spread the rest of the division over the first buttons.
        const int w = width() / count + (n < width() % count ? 1 : 0);
        buttons_[i]->setGeometry(x, 0, w, height());
        buttons_[i]->show();
        x += w;
        ++n;
    }
}

void KesDBNavigator::BtnClick(NavigateButton b) {
    DataSet* ds = link_->GetDataSet();
    // Without an active data set the click does nothing and neither callback runs.
    if (!ds || !ds->Active()) {
        return;
    }
    if (BeforeAction) {
        BeforeAction(b);
    }
    struct Click {
        KesDBNavigator* nav;
        NavigateButton b;
        // OnClick runs when click leaves scope. That happens after the action and also while an
        // exception from the action unwinds.
        ~Click() {
            if (nav->OnClick) {
                nav->OnClick(b);
            }
        }
    } click{this, b};
    switch (b) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel: {
        // Cancel runs with controls disabled; they come back when off leaves this case block.
        ControlsOff off(*ds);
        ds->Cancel();
        break;
    }
    case nbRefresh:
        try {
            ds->Requery();
        } catch (...) {
            // A refresh reports nothing.
        }
        break;
    }
}

void KesDBNavigator::Delete() {
    DataSet* ds = link_->GetDataSet();
    // No question is asked when the prompt is empty or ConfirmDelete is false. A Cancel answer
    // leaves the record in place.
    if (!DeletePrompt().isEmpty() && ConfirmDelete && !Confirm()(DeletePrompt(), DeleteTitle())) {
        return;
    }
    // Position and count are read before the delete changes them.
    int r = ds->RecNo();
    const int c = ds->RecordCount();
    ds->Delete();
    // The record current after the delete is bookmarked, and it is revisited after Requery if the
    // bookmark is still valid.
    Bookmark mark = ds->GetBookmark();
    ControlsOff off(*ds);
    ds->Requery();
    if (ds->BookmarkValid(mark)) {
        ds->GotoBookmark(mark);
    }
    // Deleting the last record steps back one: record 5 of 5 gives r = 4 and SetRecNo(4) on the
    // four left. Deleting record 2 of 5 stays at number 2, which is the record after the deleted
    // one. Deleting the only record gives r = 0 and no move.
    if (r == c) {
        --r;
    }
    if (r > 0 && ds->RecordCount() >= r) {
        ds->SetRecNo(r);
    }
}

} // namespace kx::plugin
