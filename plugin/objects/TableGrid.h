// The table window's grid: a KesDBGrid with the table window's design
// settings, and the column properties the table object remembers by field
// name so that they come back whenever the data set reopens and the columns
// are rebuilt.
#pragma once

#include "plugin/controls/KesDBGrid.h"

#include <QBitArray>
#include <optional>
#include <vector>

namespace kx::plugin {

class TADOTableForm;

// The remembered properties of one field and its column.
struct TFieldPropsRec {
    QString fieldName;
    QString editMask;
    QString displayFormat;
    QString defaultValue;
    QString validChars; // empty: every character
    bool readOnly = false;
    kx::dataset::Alignment alignment = kx::dataset::taLeftJustify;
    kx::dataset::Alignment titleAlignment = kx::dataset::taLeftJustify;
    QString titleCaption;
    std::optional<QStringList> pickList;
    int dropDownRows = 7;
    int width = 64;
    bool visible = true;
};

class TableGrid : public KesDBGrid {
public:
    explicit TableGrid(QWidget* parent, TADOTableForm* table = nullptr);

    // Copies column `column`'s and its field's current values into the entry
    // for fieldName (created when missing).
    void RememberFieldProperties(const QString& fieldName, int column);
    // Applies every entry to its column and field, then the column order,
    // then the order the user last dragged the columns into.
    void ReapplyFieldProperties();
    // Shows the named columns (";"-separated, double quotes protect) first,
    // in that order, and hides all others. Nothing for an empty text. A
    // script's order replaces the user's.
    void ApplyColumnOrder(const QString& order);
    // Field names in the order the user's last column drag left them; empty
    // when the user moved nothing since the last script order.
    const QStringList& UserColumnOrder() const { return userOrder_; }
    const std::vector<TFieldPropsRec>& FieldProperties() const { return fieldProps_; }
    const QString& ColumnOrder() const { return columnOrder_; }

protected:
    void ColumnsRebuilt() override;

private:
    TFieldPropsRec& Entry(const QString& fieldName);
    void LayOutColumnOrder(const QString& order);
    // Moves the columns into userOrder_ without changing what is shown.
    void LayOutUserOrder();

    TADOTableForm* table_;
    std::vector<TFieldPropsRec> fieldProps_;
    QString columnOrder_;
    QStringList userOrder_;
    bool reapplying_ = false;
};

} // namespace kx::plugin
