// A field: one column of a data set, with its kind, properties and the
// conversions between its value and text.
//
//   Field* f = ds.FieldByName("Amount");
//   f->SetDisplayFormat("#,##0.00");  QString shown = f->DisplayText();
//   ds.Edit(); f->SetText("12,5");  // converts with the locale; ConvertError when no number
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/DataType.h"
#include "platform/dataset/FieldKind.h"

namespace kx::dataset {

class DataSet;

enum Alignment { taLeftJustify, taRightJustify, taCenter };

// What a lookup field shows: the result field of the lookup data set's record
// whose lookup key fields equal this data set's key fields (names joined by
// ";"). Cached: the pairs are read once per opening of the lookup data set
// (and again after RefreshLookupList); live: read again on every use.
struct LookupDefinition {
    QString keyFields;
    DataSet* lookupDataSet = nullptr;
    QString lookupKeyFields;
    QString resultField;
    bool cached = true;
};

class Field {
public:
    // A field of `dataSet` for column `index` as the record set describes it.
    Field(DataSet* dataSet, int index, const kx::data::Column& column);

    // A lookup field of `dataSet` named `name` (DataSet::AddLookupField).
    Field(DataSet* dataSet, const QString& name, const LookupDefinition& lookup);

    // The field kind of a provider column.
    static FieldKind KindForColumn(const kx::data::Column& column);

    DataSet* GetDataSet() const { return dataSet_; }
    // 0-based position in the data set's fields (the record set's column
    // index); -1 for a lookup field, which has no column.
    int Index() const { return index_; }
    bool IsLookup() const { return lookup_ != nullptr; }
    const LookupDefinition* Lookup() const { return lookup_.get(); }
    // A lookup field's (key, result) pairs in the lookup data set's order;
    // empty for other fields or a closed lookup data set.
    std::vector<std::pair<QVariant, QVariant>> LookupList() const;
    // Reads a cached lookup field's pairs again at the next use.
    void RefreshLookupList() { lookupCacheVersion_ = 0; }
    const QString& FieldName() const { return name_; }
    FieldKind DataType() const { return kind_; }
    // Characters of a text field, bytes of a Bytes field, decimals of a BCD field, else 0.
    int Size() const { return size_; }
    const kx::data::Column& Column() const { return column_; }

    // --- properties (the table objects set these; they last until the data set reopens)
    bool Required() const { return required_; }
    void SetRequired(bool v) { required_ = v; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString& v) { displayLabel_ = v; }
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& v) { displayFormat_ = v; }
    QString EditFormat() const { return editFormat_; }
    void SetEditFormat(const QString& v) { editFormat_ = v; }
    QString EditMask() const { return editMask_; }
    void SetEditMask(const QString& v) { editMask_ = v; }
    // The characters a control accepts; empty means every character.
    QString ValidChars() const { return validChars_; }
    void SetValidChars(const QString& v) { validChars_ = v; }
    bool IsValidChar(QChar c) const;
    QString DefaultExpression() const { return defaultExpression_; }
    void SetDefaultExpression(const QString& v) { defaultExpression_ = v; }
    // Characters a grid column should show by default (the text size, 11 for
    // an Integer, 18 for a DateTime, ...), until set.
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : DefaultDisplayWidth(); }
    void SetDisplayWidth(int v) { displayWidth_ = v; }
    Alignment GetAlignment() const { return alignment_; }
    void SetAlignment(Alignment v) { alignment_ = v; }
    // Boolean texts "true;false" (default "True;False").
    QString DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const QString& v) { displayValues_ = v; }
    // Currency display (symbol) for Currency fields; on by default for them.
    bool Currency() const { return currency_; }
    void SetCurrency(bool v) { currency_ = v; }
    // Whether the value can be stored as text through variables and files.
    bool IsTransferable() const { return kx::dataset::IsTransferable(kind_); }
    bool IsBlob() const { return IsStreamKind(kind_); }
    // True when the data set can change this field now (or after Edit).
    bool CanModify() const;

    // --- value of the current record (or of the data set's read row)
    QVariant Value() const;
    // Sets the value (converted to the column's type); the data set must be
    // in Edit or Insert state. Throws DatabaseError for a read-only field or
    // a value out of range.
    void SetValue(const QVariant& v);
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    // The text a control edits (edit format, no currency symbol).
    QString Text() const { return GetText(false); }
    // The text shown (display format, edit mask on text fields).
    QString DisplayText() const { return GetText(true); }
    // For a text field: Text() as UTF-8 in out, read without a QString on
    // the way; false for other kinds, or a value not held as text.
    bool TextUtf8(std::string& out) const;
    // Converts with the locale; empty text clears a non-text field. Throws
    // ConvertError with a clear message when the text is no value of this kind.
    void SetText(const QString& text);
    // The value SetText would store for text, range-checked like SetValue,
    // without a data set in Edit or Insert state. Throws like SetText.
    QVariant ValueOfText(const QString& text) const;

    QString AsString() const;
    void SetAsString(const QString& v) { SetText(v); }
    qint64 AsLargeInt() const;
    int AsInteger() const;
    void SetAsInteger(qint64 v);
    double AsFloat() const;
    void SetAsFloat(double v);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double v);
    // A wall-clock date-time in Qt::UTC (as the record sets hold them);
    // invalid for null.
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant& v) { SetValue(v); }

    // --- byte content (blob and memo fields; any field as its bytes)
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& bytes);
    // Replaces the value with the file's bytes. Throws DatabaseError when unreadable.
    void LoadFromFile(const QString& path);
    // Writes the bytes (nothing for null) to the file. Throws DatabaseError on failure.
    void SaveToFile(const QString& path) const;
    // A stream over the value: read mode reads the bytes; write mode starts
    // empty (ReadWrite starts with them) and stores them into the field when closed.
    std::unique_ptr<QIODevice> CreateBlobStream(QIODevice::OpenMode mode);

private:
    // The text of DisplayValues ("True;False") that stands for truth or falsehood.
    QString BooleanText(bool truth) const;

    QString GetText(bool displayText) const;
    [[noreturn]] void ConvertFailure(const QString& what, const QString& text) const;
    void CheckRange(qint64 v) const;
    int DefaultDisplayWidth() const;

    DataSet* dataSet_;
    int index_;
    kx::data::Column column_;
    QString name_;
    FieldKind kind_;
    int size_ = 0;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    bool currency_ = false;
    QString displayLabel_, displayFormat_, editFormat_, editMask_, validChars_;
    QString defaultExpression_;
    QString displayValues_;
    Alignment alignment_ = taLeftJustify;
    int displayWidth_ = 0;
    std::unique_ptr<LookupDefinition> lookup_;
    mutable std::vector<std::pair<QVariant, QVariant>> lookupCache_;
    mutable std::uint64_t lookupCacheVersion_ = 0; // the lookup fields' version read
    QVariant LookupValue() const;
    void SetLookupValue(const QVariant& v);
};

} // namespace kx::dataset
