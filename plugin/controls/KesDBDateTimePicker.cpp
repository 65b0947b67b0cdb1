#include "plugin/controls/KesDBDateTimePicker.h"

#include "platform/dataset/DataSet.h"
#include "plugin/base/ErrorReporting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace kx::plugin {

using namespace kx::dataset;

QDateTime KesDBDateTimePicker::ZeroDateTime() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

KesDBDateTimePicker::KesDBDateTimePicker(QWidget* parent) : QDateTimeEdit(parent) {
    setTimeSpec(Qt::UTC);
    setMinimumDateTime(ZeroDateTime());
    setSpecialValueText(" ");
    setDisplayFormat(format_);
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { ValueChanged(); });
}

KesDBDateTimePicker::~KesDBDateTimePicker() {
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.SetDataSource(nullptr);
}

bool KesDBDateTimePicker::event(QEvent* e) {
    return GuardEvent([&] { return QDateTimeEdit::event(e); });
}

void KesDBDateTimePicker::SetKind(TDateTimeKind kind) {
    kind_ = kind;
    SetFormat(kind == dtkDate ? "d/M/yyyy" : "H:mm:ss");
}

void KesDBDateTimePicker::SetFormat(const QString& format) {
    format_ = format;
    if (!blank_) {
        setDisplayFormat(format);
    }
    DataChange();
}

bool KesDBDateTimePicker::Trimmed() const {
    Field* f = link_.GetField();
    if (f && (f->DataType() == ftDateTime || f->DataType() == ftTimeStamp)) {
        return TrimValue;
    }
    return true;
}

void KesDBDateTimePicker::DataChange() {
    Field* f = link_.GetField();
    if (!f) {
        return;
    }
    showing_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{showing_};
    QDateTime v = f->IsNull() ? ZeroDateTime() : f->AsDateTime();
    if (!v.isValid()) {
        v = ZeroDateTime();
    }
    v.setTimeSpec(Qt::UTC);
    if (kind_ == dtkTime) {
        if (Trimmed()) {
            v = QDateTime(ZeroDateTime().date(), v.time(), Qt::UTC);
        }
        blank_ = false;
        setDisplayFormat(format_);
        setDateTime(v);
        return;
    }
    if (Trimmed()) {
        v = QDateTime(v.date(), QTime(0, 0), Qt::UTC);
    }
    if (v.date() != ZeroDateTime().date()) {
        blank_ = false;
        setDisplayFormat(format_);
        setDateTime(v);
    } else {
        // The minimum shows as the blank special text.
        blank_ = true;
        setDateTime(minimumDateTime());
    }
}

void KesDBDateTimePicker::UpdateData() {
    Field* f = link_.GetField();
    if (!f || !link_.Editing()) {
        return;
    }
    const QDateTime v = dateTime();
    if (kind_ == dtkTime) {
        if (v.time() != QTime(0, 0)) {
            f->SetAsDateTime(Trimmed() ? QDateTime(ZeroDateTime().date(), v.time(), Qt::UTC) : v);
        } else {
            f->Clear();
        }
        return;
    }
    if (v.date() != ZeroDateTime().date()) {
        f->SetAsDateTime(Trimmed() ? QDateTime(v.date(), QTime(0, 0), Qt::UTC) : v);
    } else {
        f->Clear();
    }
}

void KesDBDateTimePicker::ValueChanged() {
    if (showing_) {
        return;
    }
    // Entering edit state shows the field again; the picked value wins.
    const QDateTime picked = dateTime();
    if (!link_.Edit()) {
        DataChange();
        return;
    }
    showing_ = true;
    blank_ = picked == minimumDateTime();
    if (!blank_) {
        setDisplayFormat(format_);
    }
    setDateTime(picked);
    showing_ = false;
    link_.Modified();
    UpdateData();
}

bool KesDBDateTimePicker::Refused() {
    if (!link_.Editing() && !link_.CanModify()) {
        if (BeepOnError) {
            QApplication::beep();
        }
        return true;
    }
    return false;
}

void KesDBDateTimePicker::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const QString text = e->text();
    const bool printable = !text.isEmpty() && text[0] >= QChar(' ');
    if (key != Qt::Key_Left && key != Qt::Key_Right && Refused()) {
        return;
    }
    if (key == Qt::Key_Escape) {
        link_.Reset();
        DataChange();
        return;
    }
    if (key == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        if (link_.Edit()) {
            setDateTime(minimumDateTime());
        }
        return;
    }
    Field* f = link_.GetField();
    if (printable && f && !f->IsValidChar(text[0])) {
        if (BeepOnError) {
            QApplication::beep();
        }
        return;
    }
    QDateTimeEdit::keyPressEvent(e);
    if (key == Qt::Key_Insert) {
        if (e->modifiers() == Qt::ShiftModifier) {
            link_.Edit();
        }
    } else {
        link_.Edit();
    }
}

void KesDBDateTimePicker::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && !link_.Editing() && !link_.CanModify()) {
        setFocus();
        return; // the calendar stays shut
    }
    link_.Edit();
    QDateTimeEdit::mousePressEvent(e);
}

void KesDBDateTimePicker::focusOutEvent(QFocusEvent* e) {
    QDateTimeEdit::focusOutEvent(e);
    try {
        if (link_.Editing()) {
            link_.UpdateRecord();
        }
    } catch (...) {
        setFocus();
    }
}

} // namespace kx::plugin
