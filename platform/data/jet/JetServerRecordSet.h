// The embedded engine's server-side cursor: rows stay in the file and are
// read as they are visited; only the rowids of the rows seen so far are kept
// (all of them once the count is asked), so a table of any size opens
// quickly and in little memory. Sorting needs a client cursor.
#pragma once

#include "platform/data/RecordSet.h"

#include <memory>

namespace kx::data {

class SqliteQueryStore;

// A server cursor over the rows of store, which must bring the rowid along
// (store->hasRowid()). Edits go through the store.
std::unique_ptr<RecordSet> openJetServerRecordSet(std::unique_ptr<SqliteQueryStore> store);

} // namespace kx::data
