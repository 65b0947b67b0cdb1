// TPopupValueListForm: the pop-up value list of vrnPopupValueList. A
// borderless, always-on-top window holding one lookup list box; it runs its
// own message loop until the user picks a row (Enter, a click in the list) or
// cancels (Escape, a click anywhere else, the application losing activation).
//
//   TPopupValueListForm form;
//   form.DBListBox().List().SetListSource(&clients); ...
//   if (form.Popup(QPoint(x, y))) use(form.DBListBox().KeyValue());
#pragma once

#include "plugin/objects/LookupControls.h"

#include <QRect>
#include <QWidget>

namespace kx::plugin {

class TPopupValueListForm : public QWidget {
public:
    // Design values: client 182 x 193, list box 182 x 154 with 10 rows.
    static constexpr int kDesignWidth = 182;
    static constexpr int kDesignRowCount = 10;

    TPopupValueListForm();
    ~TPopupValueListForm() override;

    DBLookupListBox& DBListBox() { return *listBox_; }
    // Client width of the window and its list box.
    void SetClientWidth(int width);

    // Shows the window at screen point pos (kept inside the work area of the
    // nearest monitor) and processes events until the pop-up ends. True when
    // it ended with OK. The window is hidden again at the end.
    bool Popup(QPoint pos);

    // The top left corner a window of that size gets when asked for pos
    // inside work area `area`.
    static QPoint KeepInside(QPoint pos, QSize size, const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    enum Result { prNone, prOK, prCancel };
    bool IsOwn(QObject* o) const;
    void End(Result r) {
        if (result_ == prNone) {
            result_ = r;
        }
    }

    DBLookupListBox* listBox_;
    Result result_ = prNone;
    bool running_ = false;
};

} // namespace kx::plugin
