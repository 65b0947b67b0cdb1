/*
 * Binds a QDateTimeEdit to one data-set field through a FieldDataLink. Field to editor: the link's
 * OnDataChange runs DataChange, which reads the field, trims it to the date or the time, and shows
 * the zero date as the blank special text at the minimum. Editor to field: a user change fires
 * dateTimeChanged, and ValueChanged then puts the link into edit and calls UpdateData, which
 * stores Null for a zero date or a midnight time. showing_ keeps the two directions apart: while
 * it is set, changes made by code are not stored and DataChange does not run again. blank_ records
 * whether the empty text is showing, and while it is set ShowFormat leaves the display format
 * alone.
 */
#include "plugin/controls/KesDBDateTimePicker.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/FormatSettings.h"
#include "plugin/base/ErrorReporting.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace kx::plugin {

using namespace kx::dataset;

QDateTime KesDBDateTimePicker::ZeroDateTime() {
    // Fixed to UTC so that no local-time offset moves it off midnight; every comparison with it in
    // this file expects UTC values.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

KesDBDateTimePicker::KesDBDateTimePicker(QWidget* parent) : QDateTimeEdit(parent) {
    setTimeSpec(Qt::UTC);
    // The minimum is the zero date, and QDateTimeEdit shows the special value text at its minimum,
    // so an empty field displays a single space.
    setMinimumDateTime(ZeroDateTime());
    setSpecialValueText(" ");
    setDisplayFormat(Format());
    setCalendarPopup(true);
    // The filter lets eventFilter see the calendar's Show event.
    calendarWidget()->installEventFilter(this);
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { ValueChanged(); });
}

KesDBDateTimePicker::~KesDBDateTimePicker() {
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    // The callbacks are cleared before detaching, so nothing the detach triggers can reach
    // DataChange or UpdateData on a widget being destroyed.
    link_.SetDataSource(nullptr);
}

bool KesDBDateTimePicker::event(QEvent* e) {
    return GuardEvent([&] { return QDateTimeEdit::event(e); });
}

bool KesDBDateTimePicker::eventFilter(QObject* watched, QEvent* e) {
    // A blank field opens the calendar on this month, not on the day zero.
    if (e->type() == QEvent::Show && blank_ && watched == calendarWidget()) {
        // Selected quietly: only a click on a day changes the field.
        QCalendarWidget* calendar = calendarWidget();
        // The blocker holds back the calendar's selection signals while the date is set, so the
        // field's value is not touched.
        const QSignalBlocker quiet(calendar);
        calendar->setSelectedDate(QDate::currentDate());
    }
    return QDateTimeEdit::eventFilter(watched, e);
}

void KesDBDateTimePicker::SetKind(TDateTimeKind kind) {
    kind_ = kind;
    setCalendarPopup(kind == dtkDate);
    ShowFormat();
    DataChange();
}

void KesDBDateTimePicker::SetFormat(const QString& format) {
    format_ = format;
    ShowFormat();
    DataChange();
}

// Order of choice: an explicit format, then the field's display format, then the locale's short
// date for the date kind or long time for the time kind.
QString KesDBDateTimePicker::Format() const {
    if (!format_.isEmpty()) {
        return format_;
    }
    const FormatSettings& fs = FormatSettings::Current();
    const Field* f = link_.GetField();
    if (f && !f->DisplayFormat().isEmpty()) {
        return DateTimeFormatToQt(f->DisplayFormat(), fs, true);
    }
    return DateTimeFormatToQt(kind_ == dtkDate ? fs.shortDateFormat : fs.longTimeFormat, fs, true);
}

void KesDBDateTimePicker::ShowFormat() {
    if (!blank_) {
        const QString format = Format();
        if (displayFormat() != format) {
            setDisplayFormat(format);
        }
    }
}

// TrimValue counts only for ftDateTime and ftTimeStamp fields; any other field, or no field, is
// always trimmed.
bool KesDBDateTimePicker::Trimmed() const {
    Field* f = link_.GetField();
    if (f && (f->DataType() == ftDateTime || f->DataType() == ftTimeStamp)) {
        return TrimValue;
    }
    return true;
}

void KesDBDateTimePicker::DataChange() {
    Field* f = link_.GetField();
    if (!f || showing_) {
        return;
    }
    // Done lowers showing_ again on every way out, the early return for the time kind and any
    // exception included.
    showing_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{showing_};
    // A Null value and an invalid one both become the zero date.
    QDateTime v = f->IsNull() ? ZeroDateTime() : f->AsDateTime();
    if (!v.isValid()) {
        v = ZeroDateTime();
    }
    v.setTimeSpec(Qt::UTC);
    // The time kind never shows the blank: a Null time appears as 00:00 on the zero date.
    if (kind_ == dtkTime) {
        if (Trimmed()) {
            v = QDateTime(ZeroDateTime().date(), v.time(), Qt::UTC);
        }
        blank_ = false;
        ShowFormat();
        setDateTime(v);
        return;
    }
    if (Trimmed()) {
        // Trimming keeps only the day: a value at 14:30 is shown as midnight of its date.
        v = QDateTime(v.date(), QTime(0, 0), Qt::UTC);
    }
    // Only the date decides blankness, so the zero date with any time still shows empty.
    if (v.date() != ZeroDateTime().date()) {
        blank_ = false;
        ShowFormat();
        setDateTime(v);
    } else {
        // The minimum shows as the blank special text.
        blank_ = true;
        setSpecialValueText(" ");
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
        // A midnight time is stored as Null; when trimmed, 14:30 is stored as 14:30 on the zero
        // date.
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
    // Entering edit state and storing would show the stored value again and
    // lose the part being typed; the editor keeps its value and its place.
    const QDateTime picked = dateTime();
    showing_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{showing_};
    // When the link refuses to edit, showing_ is lowered first, because DataChange returns at once
    // while it is set; DataChange then puts the field's value back over the user's change.
    if (!link_.Edit()) {
        showing_ = false;
        DataChange();
        return;
    }
    // Picking the minimum means the user blanked the field, so ShowFormat leaves the format as it
    // is.
    blank_ = picked == minimumDateTime();
    ShowFormat();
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
    // Left and Right still move between the parts of a value that cannot be changed.
    if (key != Qt::Key_Left && key != Qt::Key_Right && Refused()) {
        return;
    }
    if (key == Qt::Key_Escape) {
        link_.Reset();
        DataChange();
        return;
    }
    // Delete blanks the field by setting the minimum; the dateTimeChanged this emits runs
    // ValueChanged, which marks the field blank and UpdateData stores Null.
    if (key == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        if (link_.Edit()) {
            setSpecialValueText(" ");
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
    if (printable && blank_) {
        // Typing into a blank starts from today's date with the first part
        // selected, so the keys write a whole date in the format's order.
        showing_ = true;
        blank_ = false;
        // The blank text would swallow a part typed half-way.
        setSpecialValueText(QString());
        ShowFormat();
        const QDateTime now = QDateTime::currentDateTime();
        setDateTime(QDateTime(kind_ == dtkDate ? now.date() : ZeroDateTime().date(),
                              kind_ == dtkDate ? QTime(0, 0) : now.time(), Qt::UTC));
        showing_ = false;
        // With the first part selected, the key passed on below replaces that part.
        setCurrentSectionIndex(0);
        setSelectedSection(currentSection());
    }
    if (printable && !text[0].isLetterOrNumber()) {
        // A separator typed right after the part before it was filled and
        // left by itself is that part's end, not a jump over the next part.
        const QLineEdit* edit = lineEdit();
        // Checks the character just before the typing position: with "08:30" shown and the cursor
        // at 3, right after the colon, a typed ':' is dropped here.
        const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        if (at > 0 && edit->text().at(at - 1) == text[0]) {
            return;
        }
    }
    QDateTimeEdit::keyPressEvent(e);
    // Entering edit state here must not show the stored value over a part
    // being typed.
    showing_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{showing_};
    // Insert alone does not start editing; Shift+Insert, which pastes, does.
    if (key == Qt::Key_Insert) {
        if (e->modifiers() == Qt::ShiftModifier) {
            link_.Edit();
        }
    } else {
        link_.Edit();
    }
}

void KesDBDateTimePicker::mousePressEvent(QMouseEvent* e) {
    // A left click on a field that cannot be modified only takes focus; the base handler is
    // skipped, so no calendar opens.
    if (e->button() == Qt::LeftButton && !link_.Editing() && !link_.CanModify()) {
        setFocus();
        return; // the calendar stays shut
    }
    link_.Edit();
    QDateTimeEdit::mousePressEvent(e);
}

// The base handler runs first; an exception from writing the record gives the focus back so the
// value can be corrected.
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
