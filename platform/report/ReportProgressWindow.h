// The small window shown while a report is prepared or printed: a caption,
// one line of text and a Cancel button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kx::report {

class ReportProgressWindow : public QDialog {
    Q_OBJECT
public:
    // Caption and Cancel text come from the caller (normally the report texts).
    ReportProgressWindow(const QString& caption, const QString& cancelText,
                         QWidget* parent = nullptr);

    // Shows the text and lets the window repaint and see a click on Cancel.
    void setText(const QString& text);
    QString text() const;
    // True once Cancel was pressed (or the window closed).
    bool cancelled() const { return cancelled_; }

protected:
    void reject() override;

private:
    QLabel* label_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

} // namespace kx::report
