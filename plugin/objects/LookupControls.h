// Lookup controls: pick a row of a list table. The list shows one field of
// the list table (ListField) and stands for another (KeyField), the key.
//
//   DBLookupComboBox combo(window);             // a value list of a grid column
//   combo.SetDataSource(&orders);  combo.SetDataField("ClientID");
//   combo.SetListSource(&clients); combo.SetKeyField("ID"); combo.SetListField("Name");
//
//   DBLookupListBox box(popup);                 // the pop-up value list
//   box.SetListSource(&clients); ... box.SetKeyValue("3"); box.KeyValue();
#pragma once

#include "platform/dataset/FieldDataLink.h"

#include <QComboBox>
#include <QListWidget>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kx::plugin {

// The rows of a list table as (key, shown text) pairs, read again after the
// list table changed.
class LookupList {
public:
    LookupList();
    ~LookupList();
    LookupList(const LookupList&) = delete;
    LookupList& operator=(const LookupList&) = delete;

    void SetListSource(kx::dataset::DataSource* source);
    kx::dataset::DataSource* ListSource() const;
    void SetKeyField(const QString& name);
    void SetListField(const QString& name);
    QString KeyField() const { return keyField_; }
    QString ListField() const { return listField_; }

    struct Item {
        QVariant key;
        QString text;
    };
    // The rows, read now when the list table changed since the last read. The
    // scan leaves the list table on its record, with its controls quiet.
    // Throws the data set's error for an unknown key or list field.
    const std::vector<Item>& Items();
    // Index of the item whose key equals key (as text); -1 when none.
    int IndexOfKey(const QVariant& key);
    // Runs when the list table changed (not for the scan's own moves).
    std::function<void()> OnChange;

private:
    class Link;
    std::unique_ptr<Link> link_;
    QString keyField_, listField_;
    std::vector<Item> items_;
    bool stale_ = true;
    bool reading_ = false;
};

// A drop-down list that stores the chosen row's key in the data field.
class DBLookupComboBox : public QComboBox {
public:
    explicit DBLookupComboBox(QWidget* parent);
    ~DBLookupComboBox() override;

    void SetDataSource(kx::dataset::DataSource* source) { link_.SetDataSource(source); }
    kx::dataset::DataSource* GetDataSource() const { return link_.GetDataSource(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    QString DataField() const { return link_.FieldName(); }
    LookupList& List() { return list_; }

    void showPopup() override;

protected:
    // Every event runs guarded (GuardEvent): nothing thrown reaches Qt.
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Fill();
    void ShowFieldValue();
    void Picked(int index);

    kx::dataset::FieldDataLink link_;
    LookupList list_;
    bool filling_ = false;
};

// A list of the list table's rows with a current key value. In pop-up mode
// the highlight follows the mouse and a mouse-up picks the row.
class DBLookupListBox : public QListWidget {
public:
    explicit DBLookupListBox(QWidget* parent);

    LookupList& List() { return list_; }
    // Reads the rows again and keeps the current key selected.
    void Fill();
    // The current row's key; invalid when no row is current.
    QVariant KeyValue() const;
    // Makes the row with that key current; no row when none has it.
    void SetKeyValue(const QVariant& key);
    // Visible rows (at least 1); the height follows.
    int RowCount() const { return rowCount_; }
    void SetRowCount(int rows);
    // Height of one row in pixels.
    int RowHeight() const;

    bool PopupMode = false;
    std::function<void()> OnPick;          // a mouse-up in pop-up mode
    std::function<void(bool ok)> OnKeyEnd; // Enter (true) or Escape (false) in pop-up mode

protected:
    // Every event runs guarded (GuardEvent): nothing thrown reaches Qt.
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    LookupList list_;
    int rowCount_ = 10;
};

} // namespace kx::plugin
