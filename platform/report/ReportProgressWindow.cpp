/*
 * Shows a modal progress dialog with a centred text label and a Cancel button, and records
 * cancellation in a flag instead of closing. The caller drives it: each setText call pumps pending
 * events so the window repaints and a Cancel click can land, and the caller polls cancelled()
 * between steps of its work.
 */
#include "platform/report/ReportProgressWindow.h"

#include "platform/host/WorkingWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kx::report {

ReportProgressWindow::ReportProgressWindow(const QString& caption, const QString& cancelText,
                                           QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setObjectName(QStringLiteral("reportProgress"));
    // The run is modal: while the window pumps events, the other windows of
    // the process take no input.
    setWindowModality(Qt::ApplicationModal);
    host::markWorkingWindow(this);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("progressText"));
    label_->setMinimumWidth(240);
    label_->setAlignment(Qt::AlignCenter);
    cancel_ = new QPushButton(cancelText, this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(label_);
    layout->addWidget(cancel_, 0, Qt::AlignCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

void ReportProgressWindow::setText(const QString& text) {
    label_->setText(text);
    // Events are pumped for at most 5 ms per call; without this the label would not repaint and a
    // Cancel click would never arrive while the caller keeps the event loop busy.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString ReportProgressWindow::text() const {
    return label_->text();
}

// Escape and the window's close button reach this override; only the flag is set and the dialog is
// not hidden, so the caller decides when to close it.
void ReportProgressWindow::reject() {
    cancelled_ = true;
}

} // namespace kx::report
