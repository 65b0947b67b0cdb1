// The client-side cursor: all rows in memory, in compact storage. Built
// from a RowStore, or as a plain in-memory record set from columns and rows
// (changes then stay in memory).
#pragma once

#include "platform/data/RecordSet.h"
#include "platform/data/RowStore.h"

#include <QVector>
#include <memory>

namespace kx::data {

class ClientRecordSet : public RecordSet {
public:
    // Fetches every row from store. Throws what the store throws.
    explicit ClientRecordSet(std::unique_ptr<RowStore> store);
    // An in-memory record set; every row has columns.size() values, which
    // are coerced to the columns' types.
    ClientRecordSet(QList<Column> columns, const QList<QVector<Value>>& rows = {});
    ~ClientRecordSet() override;

    // Appends a row without writing it anywhere (for building sets).
    void appendRow(const QVector<Value>& row);

    CursorLocation cursorLocation() const override { return CursorLocation::Client; }
    const QList<Column>& columns() const override;
    int recordCount() const override;
    bool bof() const override;
    bool eof() const override;
    int recordNumber() const override;
    bool moveTo(int n) override;
    Value value(int col) const override;
    Value originalValue(int col) const override;
    bool textUtf8(int col, std::string& out) const override;
    bool textView(int col, std::string_view& view) const override;
    bool rowTextViews(std::vector<std::string_view>& views) const override;
    Bookmark bookmark() const override;
    bool moveToBookmark(Bookmark b) override;
    void requery() override;
    void resync() override;
    void setSort(const QString& sortText) override;
    QString sort() const override;
    bool canModify() const override;
    EditMode editMode() const override;
    void addNew() override;
    void setValue(int col, const Value& v) override;
    void update() override;
    void cancelUpdate() override;
    void deleteRecord() override;
    using RecordSet::setValue;
    using RecordSet::value;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kx::data
