/*
 * A plain-text editor bound to one field. DataChange loads the field's text; typing puts the link
 * into edit and marks it modified; OnUpdateData writes the text back, and leaving the widget posts
 * a pending change. showing_ keeps the textChanged raised by DataChange's own setPlainText from
 * starting an edit.
 */
#include "plugin/controls/KesDBMemo.h"

#include "platform/dataset/DataSet.h"
#include "plugin/base/ErrorReporting.h"

#include <QKeyEvent>

namespace kx::plugin {

using namespace kx::dataset;

KesDBMemo::KesDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] {
        if (Field* f = link_.GetField()) {
            f->SetAsString(toPlainText());
        }
    };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_ && link_.Edit()) {
            link_.Modified();
        }
    });
}

KesDBMemo::~KesDBMemo() {
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.SetDataSource(nullptr);
}

bool KesDBMemo::event(QEvent* e) {
    return GuardEvent([&] { return QPlainTextEdit::event(e); });
}

bool KesDBMemo::viewportEvent(QEvent* e) {
    return GuardEvent([&] { return QPlainTextEdit::viewportEvent(e); });
}

void KesDBMemo::DataChange() {
    if (link_.IsModified() && hasFocus()) {
        return; // the user's text stays until it is written
    }
    showing_ = true;
    Field* f = link_.GetField();
    setPlainText(f ? f->AsString() : QString());
    showing_ = false;
}

void KesDBMemo::keyPressEvent(QKeyEvent* e) {
    // Keys that produce text are ignored when the field cannot be changed, and when edit mode
    // cannot be entered; keys without text, such as arrows, always pass.
    if (!e->text().isEmpty() && !link_.Editing() && !link_.CanModify()) {
        return;
    }
    if (!e->text().isEmpty() && !link_.Edit()) {
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void KesDBMemo::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    // Selecting everything on focus makes typing replace the whole text.
    selectAll();
}

void KesDBMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    try {
        // The record is written only when the text changed; an exception from writing returns the
        // focus to the memo.
        if (link_.Editing() && link_.IsModified()) {
            link_.UpdateRecord();
        }
    } catch (...) {
        setFocus();
    }
}

} // namespace kx::plugin
