// KesDBDateTimePicker: a date or time picker bound to one field. An empty
// field shows a blank; with TrimValue only the date (date kind) or the time
// (time kind) is shown and stored; a zero date or a midnight time stores Null.
// The date kind drops a calendar down. Unless a format is set, the picker
// writes the value as the grid shows the field: the field's display format,
// else the locale's short date or long time (years always with four digits).
//
//   KesDBDateTimePicker picker(window);
//   picker.SetKind(dtkDate); picker.SetDataSource(&source); picker.SetDataField("Born");
#pragma once

#include "platform/dataset/FieldDataLink.h"

#include <QDateTimeEdit>

namespace kx::plugin {

enum TDateTimeKind { dtkDate, dtkTime };

class KesDBDateTimePicker : public QDateTimeEdit {
public:
    explicit KesDBDateTimePicker(QWidget* parent);
    ~KesDBDateTimePicker() override;

    void SetDataSource(kx::dataset::DataSource* source) { link_.SetDataSource(source); }
    kx::dataset::DataSource* GetDataSource() const { return link_.GetDataSource(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    QString DataField() const { return link_.FieldName(); }
    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool on) { link_.SetReadOnly(on); }

    TDateTimeKind Kind() const { return kind_; }
    void SetKind(TDateTimeKind kind);
    // The Qt display format used while a value is shown.
    QString Format() const;
    // A Qt display format; empty follows the field and the locale.
    void SetFormat(const QString& format);
    bool TrimValue = true;
    bool BeepOnError = true;
    // True while the picker shows an empty field.
    bool Blank() const { return blank_; }

    // The day count zero (1899-12-30, midnight) that stands for "no date".
    static QDateTime ZeroDateTime();

protected:
    // Every event runs guarded (GuardEvent): nothing thrown reaches Qt.
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void DataChange();
    void UpdateData();
    void ValueChanged();
    bool Trimmed() const;
    bool Refused();
    void ShowFormat();

    kx::dataset::FieldDataLink link_;
    TDateTimeKind kind_ = dtkDate;
    QString format_;
    bool blank_ = false;
    bool showing_ = false;
};

} // namespace kx::plugin
