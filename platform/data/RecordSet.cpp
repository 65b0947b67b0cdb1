/*
 * Base RecordSet behaviour built only on the pure virtual members: finding a column by name,
 * moving one record at a time, and default text readers that subclasses may replace with faster
 * ones.
 */
#include "platform/data/RecordSet.h"

#include "platform/data/DataError.h"

namespace kx::data {

RecordSet::~RecordSet() = default;

int RecordSet::columnIndex(const QString& name) const {
    const auto& cols = columns();
    // A linear scan where the first match wins, so of two names that differ only in case, the
    // later one is never found.
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

static int requireColumn(const RecordSet& rs, const QString& name) {
    int i = rs.columnIndex(name);
    // Turns the -1 from columnIndex into a DataError that names the missing column.
    if (i < 0)
        throw DataError(
            QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                           "name or ordinal. (%1)")
                .arg(name));
    return i;
}

void RecordSet::moveNext() {
    if (eof())
        return;
    // From BOF it goes to record 1. In an empty set bof and eof are both true, so the eof check
    // returns first.
    moveTo(bof() ? 1 : recordNumber() + 1);
}

void RecordSet::movePrevious() {
    if (bof())
        return;
    // From EOF it lands on the last record, recordCount().
    moveTo(eof() ? recordCount() : recordNumber() - 1);
}

Value RecordSet::value(const QString& column) const {
    return value(requireColumn(*this, column));
}

bool RecordSet::textUtf8(int col, std::string& out) const {
    const Value v = value(col);
    if (v.isNull()) {
        out.clear();
        return true;
    }
    // A non-text value returns false and leaves out untouched.
    if (v.typeId() != QMetaType::QString)
        return false;
    const QByteArray bytes = v.toString().toUtf8();
    out.assign(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

bool RecordSet::textView(int, std::string_view&) const {
    // No view exists by default; callers then use textUtf8.
    return false;
}

bool RecordSet::rowTextViews(std::vector<std::string_view>&) const {
    return false;
}

void RecordSet::setValue(const QString& column, const Value& v) {
    setValue(requireColumn(*this, column), v);
}

} // namespace kx::data
