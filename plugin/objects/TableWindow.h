// The table window: the borderless window of a table object, holding the grid
// above the navigator panel. It answers the page object's message 1274 and
// its own end-scroll message 1234; closing it only hides it.
#pragma once

#include "plugin/controls/KesDBNavigator.h"

#include <QWidget>

namespace kx::plugin {

class TADOTableForm;
class TableGrid;

class TableWindow : public QWidget {
public:
    explicit TableWindow(TADOTableForm& table);
    ~TableWindow() override;

    TableGrid& DBGrid() const { return *grid_; }
    QWidget& NavPanel() const { return *navPanel_; }
    KesDBNavigator& DBNavigator() const { return *navigator_; }

    // Fits grid and navigator panel to the window (after the panel was shown or hidden).
    void LayoutPanels() { resizeEvent(nullptr); }
    // Places the navigator in the middle of a client area `width` wide.
    void CentreNavigator(int width);
    // Result of the last message 1274 with lParam 6 (0), -1 before any.
    intptr_t LastMessageResult() const { return lastResult_; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void HostObjectMessage(intptr_t wParam, intptr_t lParam);

    TADOTableForm& table_;
    TableGrid* grid_;
    QWidget* navPanel_;
    KesDBNavigator* navigator_;
    intptr_t lastResult_ = -1;
};

} // namespace kx::plugin
