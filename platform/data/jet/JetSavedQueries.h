// Saved queries (Jet's stored procedures): CREATE PROCEDURE keeps the Jet text
// of a statement and its parameter declaration in the file; EXECUTE and the
// stored-procedure command run it with values for the parameters.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace kx::data {

class SqliteDb;

struct SavedQuery {
    QString name;
    QString parameters; // "a Long, [b c] Text(10)", as declared
    QString body;       // the statement, in Jet SQL
};

// The table that holds them; not one of the user's tables.
inline constexpr const char* kSavedQueryTable = "kx_saved_queries";

// Stores a new saved query; fails when the name is taken by a query or table.
void jetCreateProcedure(const std::shared_ptr<SqliteDb>& db, const SavedQuery& q);
// Removes the saved query; fails when there is none of that name (a view is
// dropped with DROP VIEW).
void jetDropProcedure(const std::shared_ptr<SqliteDb>& db, const QString& name);
// The saved query of that name (any letter case), if there is one; a view
// counts as a saved query without parameters that reads it.
std::optional<SavedQuery> jetFindProcedure(const std::shared_ptr<SqliteDb>& db,
                                           const QString& name);
// Every saved query and view, by name in any letter case.
QList<SavedQuery> jetProcedures(const std::shared_ptr<SqliteDb>& db);

} // namespace kx::data
