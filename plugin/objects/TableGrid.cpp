/*
 * Gives the table window's grid its fixed look and remembers column and field properties by field
 * name. RememberFieldProperties copies one column and its field into a record found without regard
 * to case, and ReapplyFieldProperties writes every record back after a rebuild. Column order has
 * two sources: a script's ";"-separated order, which also decides which columns are shown, and the
 * order of the user's last drag. Reapplying lays out the script order first and then the user
 * order on top. A flag keeps a rebuild raised while reapplying from starting the reapply again.
 */
#include "plugin/objects/TableGrid.h"

#include "platform/dataset/DataSet.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBTable.h"

#include <QApplication>

namespace kx::plugin {

using namespace kx::dataset;

// table may be null; field defaults are then neither remembered nor restored.
TableGrid::TableGrid(QWidget* parent, TADOTableForm* table) : KesDBGrid(parent), table_(table) {
    setFrameShape(QFrame::NoFrame);
    QFont f("Arial");
    f.setPixelSize(12);
    setFont(f);
    TitleFont = f;
    TitleFontColor = QApplication::palette().color(QPalette::ButtonText);
    Options = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
              dgTabs | dgAlwaysShowSelection | dgConfirmDelete;
    AutoAppend = false;
    AutoSort = false;
    TitleButtons = true;
    BeepOnError = false;
    SetAutoSizeRows(false);
    SetRowsHeight(19);
    SetTitleRowHeight(19);
    WordWrap = true;
    GridLineColor = QApplication::palette().color(QPalette::Button);
    FixedColor2 = GridLineColor;
    SortWith = swFields;
    SetScrollBars(ssHorizontal);
    // Until AttachEditControls clears the list, it holds one entry with empty names.
    EditControls().push_back({QString(), QString(), fcCellSize, QSize()});
    // A column the user sized keeps its width across reopenings.
    OnColumnResized = [this](int column, int) {
        if (column >= 0 && column < int(Columns().size())) {
            // The width is remembered under the column's field name as soon as the user resizes
            // it.
            RememberFieldProperties(Columns()[size_t(column)].fieldName, column);
        }
    };
    // A column the user dragged keeps its place across reopenings.
    OnColumnMoved = [this](int, int) {
        // After any drag, the whole current column order is recorded, not just the moved column.
        userOrder_.clear();
        for (const GridColumn& c : Columns()) {
            userOrder_ << c.fieldName;
        }
    };
}

// A missing entry is appended with the struct's defaults (width 64, 7 drop-down rows, visible).
// Appending may move earlier entries, so references from earlier calls must not be kept.
TFieldPropsRec& TableGrid::Entry(const QString& fieldName) {
    for (TFieldPropsRec& r : fieldProps_) {
        if (r.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return r;
        }
    }
    fieldProps_.push_back({});
    fieldProps_.back().fieldName = fieldName;
    return fieldProps_.back();
}

void TableGrid::RememberFieldProperties(const QString& fieldName, int column) {
    // A column index out of range stores nothing and creates no entry.
    if (column < 0 || column >= int(Columns().size())) {
        return;
    }
    TFieldPropsRec& r = Entry(fieldName);
    const GridColumn& c = Columns()[size_t(column)];
    if (Field* f = ColumnField(column)) {
        r.editMask = f->EditMask();
        const FieldKind k = f->DataType();
        // A display format is kept only for date-time and numeric fields; for other kinds an empty
        // format is stored.
        r.displayFormat = IsDateTimeKind(k) || IsNumericKind(k) ? f->DisplayFormat() : QString();
        r.validChars = f->ValidChars();
        r.readOnly = f->ReadOnly();
    }
    if (table_) {
        r.defaultValue = table_->FieldDefault(fieldName);
    }
    r.alignment = c.alignment;
    r.titleAlignment = c.titleAlignment;
    r.titleCaption = c.title;
    // An empty pick list is stored as nullopt, and reapplying turns nullopt back into an empty
    // list.
    r.pickList = c.pickList.isEmpty() ? std::nullopt : std::optional<QStringList>(c.pickList);
    r.dropDownRows = c.dropDownRows;
    r.width = c.width;
    r.visible = c.visible;
}

void TableGrid::ReapplyFieldProperties() {
    for (const TFieldPropsRec& r : fieldProps_) {
        const int column = ColumnOfField(r.fieldName);
        // Entries whose field has no column in the rebuilt grid are kept but skipped.
        if (column < 0) {
            continue;
        }
        GridColumn& c = Columns()[size_t(column)];
        if (Field* f = ColumnField(column)) {
            f->SetEditMask(r.editMask);
            f->SetReadOnly(r.readOnly);
            f->SetValidChars(r.validChars);
            const FieldKind k = f->DataType();
            if (IsDateTimeKind(k) || IsNumericKind(k)) {
                f->SetDisplayFormat(r.displayFormat);
            }
        }
        if (table_) {
            table_->SetFieldDefault(r.fieldName, r.defaultValue);
        }
        c.alignment = r.alignment;
        c.titleAlignment = r.titleAlignment;
        c.title = r.titleCaption;
        c.dropDownRows = r.dropDownRows;
        c.width = r.width;
        c.visible = r.visible;
        c.pickList = r.pickList ? *r.pickList : QStringList();
    }
    // The script order sets visibility and places columns; the user order then only moves them.
    if (!columnOrder_.isEmpty()) {
        LayOutColumnOrder(columnOrder_);
    }
    LayOutUserOrder();
}

void TableGrid::ApplyColumnOrder(const QString& order) {
    // An empty order leaves both the stored script order and the user's order as they were.
    if (order.isEmpty()) {
        return;
    }
    columnOrder_ = order;
    // A new script order replaces the user's dragged order.
    userOrder_.clear();
    LayOutColumnOrder(order);
}

// With userOrder_ B,A and columns A,B,C, B moves from 1 to 0, giving B,A,C, and A is already at 1.
// Names with no column are skipped without using up a position.
void TableGrid::LayOutUserOrder() {
    int position = 0;
    for (const QString& name : userOrder_) {
        const int column = ColumnOfField(name);
        if (column < 0) {
            continue;
        }
        if (column != position) {
            MoveColumn(column, position);
        }
        ++position;
    }
}

void TableGrid::LayOutColumnOrder(const QString& order) {
    std::vector<GridColumn>& cols = Columns();
    // Every column is hidden first; only names found in the order are shown again.
    for (GridColumn& c : cols) {
        c.visible = false;
    }
    const std::string text = order.toStdString();
    size_t pos = 0;
    std::string token;
    int position = 0;
    // With columns Id,Name,Price and order "Name;Id", the result is Name,Id,Price with Price
    // hidden. A name listed twice is moved again to the later position.
    while (NextToken(text, pos, ';', token)) {
        const int column = ColumnOfField(QString::fromStdString(token));
        if (column < 0) {
            continue;
        }
        cols[size_t(column)].visible = true;
        if (position < int(cols.size())) {
            MoveColumn(column, position);
            ++position;
        }
    }
}

void TableGrid::ColumnsRebuilt() {
    if (reapplying_) {
        return;
    }
    reapplying_ = true;
    // The destructor clears reapplying_ even when the reapply throws.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{reapplying_};
    ReapplyFieldProperties();
}

} // namespace kx::plugin
