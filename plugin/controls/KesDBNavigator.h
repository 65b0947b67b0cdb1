// KesDBNavigator: the ten-button bar that browses and edits a data source's
// data set: first, prior, next, last, insert, delete, edit, post, cancel and
// refresh. Deleting asks first (process-wide texts), then requeries and keeps
// the same record number current. The buttons follow the data set: moving
// towards an end that is reached, editing an empty or read-only set, saving
// or cancelling while browsing, and refreshing while editing are disabled.
//
//   KesDBNavigator nav(panel);  nav.SetDataSource(&source);
//   nav.SetVisibleButtons(nbFirst | nbPrior | nbNext | nbLast | nbRefresh);
#pragma once

#include "platform/dataset/DataSource.h"
#include "plugin/controls/NavigatorButton.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace kx::plugin {

constexpr uint32_t NavBit(NavigateButton b) {
    return 1u << b;
}
constexpr uint32_t kAllNavButtons = (1u << kNavButtonCount) - 1;

class KesDBNavigator : public QWidget {
public:
    explicit KesDBNavigator(QWidget* parent);
    ~KesDBNavigator() override;

    void SetDataSource(kx::dataset::DataSource* source);
    kx::dataset::DataSource* GetDataSource() const;

    // The shown buttons, a set of NavBit values; the shown ones share the width.
    void SetVisibleButtons(uint32_t buttons);
    uint32_t VisibleButtons() const { return visible_; }
    // Hints in button order (missing ones leave the old hint).
    void SetHints(const QStringList& hints);
    QStringList Hints() const;
    NavigatorButton* Button(NavigateButton b) const { return buttons_[b]; }

    bool ConfirmDelete = true;
    std::function<void(NavigateButton)> BeforeAction;
    std::function<void(NavigateButton)> OnClick;

    // Runs button b's action. Errors other than the refresh button's reach
    // the caller.
    void BtnClick(NavigateButton b);

    // Process-wide delete confirmation text ("" switches it off) and caption.
    static QString& DeletePrompt();
    static QString& DeleteTitle();
    // Asks the user (text, caption); true for OK. Replaceable for tests.
    static std::function<bool(const QString&, const QString&)>& Confirm();

protected:
    // Every event runs guarded (GuardEvent): nothing thrown reaches Qt.
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class Link;
    void Layout();
    void Delete();
    // Enables each button by the data set's state and position.
    void UpdateButtons();

    std::unique_ptr<Link> link_;
    uint32_t visible_ = kAllNavButtons;
    NavigatorButton* buttons_[kNavButtonCount];
};

} // namespace kx::plugin
