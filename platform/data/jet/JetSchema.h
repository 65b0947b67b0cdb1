// The embedded engine's schema rowsets: tables, columns, indexes and primary
// keys with the OLE DB column names, read from the file's catalog.
#pragma once

#include "platform/data/RecordSet.h"
#include "platform/data/Schema.h"

#include <QList>
#include <memory>

namespace kx::data {

class SqliteDb;

// The rowset of kind for the file of db, filtered by restrictions (by
// position, as OLE DB orders them; a null or empty one matches all). The
// engine has no procedures: their rowsets have the columns and no rows.
std::unique_ptr<RecordSet> jetSchema(const std::shared_ptr<SqliteDb>& db, SchemaKind kind,
                                     const QList<Value>& restrictions);

} // namespace kx::data
