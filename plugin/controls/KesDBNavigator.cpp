#include "plugin/controls/KesDBNavigator.h"

#include "platform/dataset/DataSet.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QToolButton>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

const char* const kGlyphs[kNavButtonCount] = {"|<", "<", ">", ">|", "+", "-", "^", "v", "x", "@"};

struct ControlsOff {
    DataSet& ds;
    explicit ControlsOff(DataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

} // namespace

QString& KesDBNavigator::DeletePrompt() {
    static QString text = QString::fromStdString(LoadString(msDeleteRecord));
    return text;
}

QString& KesDBNavigator::DeleteTitle() {
    static QString text = QString::fromStdString(LoadString(msConfirm));
    return text;
}

std::function<bool(const QString&, const QString&)>& KesDBNavigator::Confirm() {
    static std::function<bool(const QString&, const QString&)> ask = [](const QString& text,
                                                                        const QString& caption) {
        return QMessageBox::question(QApplication::activeWindow(), caption, text,
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    return ask;
}

KesDBNavigator::KesDBNavigator(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < kNavButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(kGlyphs[i]);
        b->setObjectName(QStringLiteral("NavButton%1").arg(i));
        connect(b, &QToolButton::clicked, this,
                [this, i] { RunGuarded([&] { BtnClick(NavigateButton(i)); }); });
        buttons_[i] = b;
    }
    Layout();
}

void KesDBNavigator::SetVisibleButtons(uint32_t buttons) {
    visible_ = buttons & kAllNavButtons;
    Layout();
}

void KesDBNavigator::SetHints(const QStringList& hints) {
    for (int i = 0; i < kNavButtonCount && i < hints.size(); ++i) {
        buttons_[i]->setToolTip(hints[i]);
    }
}

QStringList KesDBNavigator::Hints() const {
    QStringList list;
    for (QToolButton* b : buttons_) {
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
    DataSet* ds = source_ ? source_->GetDataSet() : nullptr;
    if (!ds || !ds->Active()) {
        return;
    }
    if (BeforeAction) {
        BeforeAction(b);
    }
    struct Click {
        KesDBNavigator* nav;
        NavigateButton b;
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
    DataSet* ds = source_->GetDataSet();
    if (!DeletePrompt().isEmpty() && ConfirmDelete && !Confirm()(DeletePrompt(), DeleteTitle())) {
        return;
    }
    int r = ds->RecNo();
    const int c = ds->RecordCount();
    ds->Delete();
    Bookmark mark = ds->GetBookmark();
    ControlsOff off(*ds);
    ds->Requery();
    if (ds->BookmarkValid(mark)) {
        ds->GotoBookmark(mark);
    }
    if (r == c) {
        --r;
    }
    if (r > 0 && ds->RecordCount() >= r) {
        ds->SetRecNo(r);
    }
}

} // namespace kx::plugin
