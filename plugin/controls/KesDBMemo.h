// KesDBMemo: a multi-line editor bound to one memo field; the table window's
// external cell editor for memo columns. Entering it selects the whole text.
#pragma once

#include "platform/dataset/FieldDataLink.h"

#include <QPlainTextEdit>

namespace kx::plugin {

class KesDBMemo : public QPlainTextEdit {
public:
    explicit KesDBMemo(QWidget* parent);
    ~KesDBMemo() override;

    void SetDataSource(kx::dataset::DataSource* source) { link_.SetDataSource(source); }
    kx::dataset::DataSource* GetDataSource() const { return link_.GetDataSource(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    QString DataField() const { return link_.FieldName(); }

protected:
    // Every event runs guarded (GuardEvent): nothing thrown reaches Qt.
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void DataChange();

    kx::dataset::FieldDataLink link_;
    bool showing_ = false;
};

} // namespace kx::plugin
