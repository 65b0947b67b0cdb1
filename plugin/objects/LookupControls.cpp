/*
 * Reads a list data set into a cached vector of (key, shown text) pairs and feeds it to two Qt
 * widgets. LookupList's private Link watches the list table: each change but a scroll marks the
 * cache stale and calls OnChange, and Items() rescans only when stale, with controls disabled and
 * the record restored afterwards. DBLookupComboBox adds entries in item order, so a combo index is
 * an item index, and writes a chosen key back through its FieldDataLink. DBLookupListBox keeps
 * each key in its row's Qt::UserRole data and reports pop-up picks through callbacks.
 */
#include "plugin/objects/LookupControls.h"

#include "platform/dataset/DataLink.h"
#include "platform/dataset/DataSet.h"
#include "plugin/base/ErrorReporting.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kx::plugin {

using namespace kx::dataset;

// Hears of every change of the list table except plain moves.
class LookupList::Link : public DataLink {
public:
    explicit Link(LookupList& owner) : owner_(owner) {}

protected:
    void ActiveChanged() override { Changed(); }
    void DataSetChanged() override { Changed(); }
    // A scroll moves the current record but leaves the rows as they were, so the cached items stay
    // valid.
    void DataSetScrolled(int) override {}
    void LayoutChanged() override { Changed(); }
    void RecordChanged(Field*) override { Changed(); }

private:
    void Changed() {
        // Skipped during Items' own scan, so the scan's First/Next moves neither leave the freshly
        // read cache stale nor call OnChange.
        if (owner_.reading_) {
            return;
        }
        owner_.stale_ = true;
        if (owner_.OnChange) {
            owner_.OnChange();
        }
    }
    LookupList& owner_;
};

LookupList::LookupList() : link_(std::make_unique<Link>(*this)) {}

LookupList::~LookupList() {
    // Cleared before the data source is detached, so any notification the detach raises finds no
    // handler that reaches into the owner.
    OnChange = nullptr;
    link_->SetDataSource(nullptr);
}

void LookupList::SetListSource(DataSource* source) {
    link_->SetDataSource(source);
    // Any new source, field or key name makes the next Items() call read again.
    stale_ = true;
}

DataSource* LookupList::ListSource() const {
    return link_->GetDataSource();
}

void LookupList::SetKeyField(const QString& name) {
    keyField_ = name;
    stale_ = true;
}

void LookupList::SetListField(const QString& name) {
    listField_ = name;
    stale_ = true;
}

const std::vector<LookupList::Item>& LookupList::Items() {
    // A call made while the scan runs gets the rows read so far instead of starting a second scan.
    if (!stale_ || reading_) {
        return items_;
    }
    items_.clear();
    DataSet* ds = link_->GetDataSet();
    // No data set or a closed one gives an empty list, kept as current until the next change.
    if (!ds || !ds->Active()) {
        stale_ = false;
        return items_;
    }
    Field* key = ds->FieldByName(keyField_);
    // With no list field the key field's own text is shown.
    Field* shown = listField_.isEmpty() ? key : ds->FieldByName(listField_);
    // Set before DisableControls so that notifications raised from here on are already ignored.
    reading_ = true;
    ds->DisableControls();
    // The guard's destructor runs on return and when the loop throws, so the bookmark taken before
    // First is revisited, controls are enabled again and reading_ is cleared either way.
    struct Restore {
        LookupList& l;
        DataSet& ds;
        Bookmark b;
        ~Restore() {
            try {
                if (ds.BookmarkValid(b)) {
                    ds.GotoBookmark(b);
                }
            } catch (...) {
                // The list table stays where the scan left it.
            }
            ds.EnableControls();
            l.reading_ = false;
        }
    } restore{*this, *ds, ds->GetBookmark()};
    for (ds->First(); !ds->Eof() && !ds->IsEmpty(); ds->Next()) {
        items_.push_back({key->Value(), shown->DisplayText()});
    }
    // Reached only after a full scan; if the loop throws, stale_ stays true and the next call
    // reads the table again.
    stale_ = false;
    return items_;
}

int LookupList::IndexOfKey(const QVariant& key) {
    // Null and invalid keys match nothing.
    if (key.isNull() || !key.isValid()) {
        return -1;
    }
    // Keys are compared as text, so an integer key 7 matches an item whose key is the string "7";
    // items with null keys are skipped and the first match wins.
    const QString k = key.toString();
    const std::vector<Item>& items = Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].key.isNull() && items[i].key.toString() == k) {
            return int(i);
        }
    }
    return -1;
}

// ------------------------------------------------------------------ combo box

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Hidden boxes skip the work; showEvent refills them when they appear.
    link_.OnDataChange = [this] {
        if (isVisible()) {
            RunGuarded([&] { ShowFieldValue(); });
        }
    };
    list_.OnChange = [this] {
        if (isVisible()) {
            RunGuarded([&] { Fill(); });
        }
    };
    connect(this, &QComboBox::activated, this,
            [this](int index) { RunGuarded([&] { Picked(index); }); });
}

DBLookupComboBox::~DBLookupComboBox() {
    link_.OnDataChange = nullptr;
    link_.SetDataSource(nullptr);
}

void DBLookupComboBox::Fill() {
    // The guard resets filling_ even when Items() throws, and Picked ignores activations while it
    // is set.
    filling_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{filling_};
    // Entries are added in item order, which Picked relies on to map an index back to an item.
    clear();
    for (const LookupList::Item& item : list_.Items()) {
        addItem(item.text);
    }
    ShowFieldValue();
}

void DBLookupComboBox::ShowFieldValue() {
    Field* f = link_.GetField();
    // Saved and restored because Fill calls this while filling_ is already set, and Fill's guard,
    // not this method, must clear it.
    const bool wasFilling = filling_;
    filling_ = true;
    // No field, or a value none of the keys matches, gives -1 (no selection); value 7 against keys
    // 3 and 7 gives 1.
    setCurrentIndex(f ? list_.IndexOfKey(f->Value()) : -1);
    filling_ = wasFilling;
}

void DBLookupComboBox::Picked(int index) {
    Field* f = link_.GetField();
    const std::vector<LookupList::Item>& items = list_.Items();
    if (filling_ || !f || index < 0 || index >= int(items.size())) {
        return;
    }
    // The key is written only when the link can put the data set into editing.
    if (link_.Edit()) {
        f->SetValue(items[size_t(index)].key);
    }
}

void DBLookupComboBox::showPopup() {
    // Refilled before opening so the list shows the list table's current rows.
    RunGuarded([&] { Fill(); });
    QComboBox::showPopup();
}

bool DBLookupComboBox::event(QEvent* e) {
    return GuardEvent([&] { return QComboBox::event(e); });
}

void DBLookupComboBox::showEvent(QShowEvent* e) {
    QComboBox::showEvent(e);
    // After the base show, since the change handlers skip their work while the box is hidden.
    RunGuarded([&] { Fill(); });
}

// ------------------------------------------------------------------ list box

DBLookupListBox::DBLookupListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Needed so mouseMoveEvent arrives without a pressed button, which pop-up hovering relies on.
    setMouseTracking(true);
}

void DBLookupListBox::Fill() {
    // Taken before clear() so the same key is selected again among the new rows.
    const QVariant keep = KeyValue();
    clear();
    for (const LookupList::Item& item : list_.Items()) {
        auto* row = new QListWidgetItem(item.text, this);
        row->setData(Qt::UserRole, item.key);
    }
    SetKeyValue(keep);
    // Re-applies the row count so the height follows the row height of the new rows.
    SetRowCount(rowCount_);
}

QVariant DBLookupListBox::KeyValue() const {
    const QListWidgetItem* item = currentItem();
    // A current item that is not selected counts as no row, as after SetKeyValue clears the
    // selection.
    return item && item->isSelected() ? item->data(Qt::UserRole) : QVariant();
}

void DBLookupListBox::SetKeyValue(const QVariant& key) {
    if (key.isValid() && !key.isNull()) {
        const QString k = key.toString();
        for (int i = 0; i < count(); ++i) {
            const QVariant v = item(i)->data(Qt::UserRole);
            if (!v.isNull() && v.toString() == k) {
                setCurrentRow(i);
                return;
            }
        }
    }
    // Both calls are needed: the current row and the selection are separate in Qt's item views.
    setCurrentRow(-1);
    clearSelection();
}

int DBLookupListBox::RowHeight() const {
    // Falls back to the font height plus 2 when there are no rows or the first row gives no
    // positive size hint.
    const int h = count() > 0 ? sizeHintForRow(0) : -1;
    return h > 0 ? h : fontMetrics().height() + 2;
}

void DBLookupListBox::SetRowCount(int rows) {
    // Rows 10, row height 18 and frame width 1 give a height of 10 * 18 + 2 = 182.
    rowCount_ = std::max(1, rows);
    resize(width(), rowCount_ * RowHeight() + 2 * frameWidth());
}

bool DBLookupListBox::event(QEvent* e) {
    return GuardEvent([&] { return QListWidget::event(e); });
}

bool DBLookupListBox::viewportEvent(QEvent* e) {
    return GuardEvent([&] { return QListWidget::viewportEvent(e); });
}

void DBLookupListBox::mouseMoveEvent(QMouseEvent* e) {
    if (PopupMode) {
        if (QListWidgetItem* item = itemAt(e->position().toPoint())) {
            setCurrentItem(item);
        }
        // In pop-up mode the base handler does not run; the highlight follows the row under the
        // pointer alone.
        return;
    }
    QListWidget::mouseMoveEvent(e);
}

void DBLookupListBox::mouseReleaseEvent(QMouseEvent* e) {
    QListWidget::mouseReleaseEvent(e);
    if (!PopupMode || e->button() != Qt::LeftButton) {
        return;
    }
    if (QListWidgetItem* item = itemAt(e->position().toPoint())) {
        // The row under the pointer is made current before OnPick, so KeyValue() in the callback
        // gives the picked row.
        setCurrentItem(item);
    }
    if (OnPick) {
        OnPick();
    }
}

void DBLookupListBox::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape are taken only in pop-up mode with OnKeyEnd set; otherwise the base class
    // handles them.
    if (PopupMode && OnKeyEnd) {
        if (e->key() == Qt::Key_Escape) {
            OnKeyEnd(false);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            OnKeyEnd(true);
            return;
        }
    }
    QListWidget::keyPressEvent(e);
}

} // namespace kx::plugin
