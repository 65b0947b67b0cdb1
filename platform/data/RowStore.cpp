/*
 * Adapts fetch to a RowSink: each row's values, hidden columns included, go to value(), and then
 * endRow() is called.
 */
#include "platform/data/RowStore.h"

namespace kx::data {

RowStore::~RowStore() = default;
RowSink::~RowSink() = default;

void RowStore::fetchInto(RowSink& sink) {
    const int n = int(columns().size());
    fetch([&](const Value* row) {
        for (int i = 0; i < n; ++i)
            sink.value(row[i]);
        sink.endRow();
    });
}

} // namespace kx::data
