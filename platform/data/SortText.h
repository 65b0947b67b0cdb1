// Sort texts ("[Name] ASC,[City] DESC") and the value order every sort and
// search of the data layers shares.
#pragma once

#include "platform/data/DataType.h"

#include <QList>
#include <cstdint>
#include <functional>
#include <vector>

namespace kx::data {

struct SortKey {
    int column = 0;
    bool descending = false;
};

// Parses a sort text against columns (names without regard to case,
// brackets optional). The empty text gives no keys. Throws DataError for
// an unknown column or a word other than ASC or DESC after a name.
std::vector<SortKey> parseSortText(const QString& text, const QList<Column>& columns);

// Orders two values: nulls first; numbers (integers, floats, currency,
// booleans) by value; texts without regard to case; dates and times by
// time; byte strings bytewise; otherwise by their texts. <0, 0 or >0.
int compareValues(const Value& a, const Value& b);

// Stable sort of ids by keys, reading values through valueOf(id, column).
void sortRows(std::vector<std::int32_t>& ids, const std::vector<SortKey>& keys,
              const std::function<Value(std::int32_t, int)>& valueOf);

} // namespace kx::data
