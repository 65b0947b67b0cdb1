// Saved queries in the kx_saved_queries table of the file.
#include "platform/data/jet/JetSavedQueries.h"

#include "platform/data/DataError.h"
#include "platform/data/jet/JetCatalog.h"
#include "platform/data/jet/SqliteEngine.h"

#include <algorithm>

namespace kx::data {

namespace {

// The store table is created only by jetCreateProcedure, so readers check for it first instead of
// querying a table that may not exist.
bool hasStore(const std::shared_ptr<SqliteDb>& db) {
    return !queryRows(
                db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                {QString::fromLatin1(kSavedQueryTable)})
                .isEmpty();
}

// The saved query of that name in the store, not a view.
std::optional<SavedQuery> findStored(const std::shared_ptr<SqliteDb>& db, const QString& name) {
    if (!hasStore(db))
        return std::nullopt;
    // The name column is declared COLLATE NOCASE, so this equality test ignores letter case.
    auto rows = queryRows(db,
                          QStringLiteral("SELECT name, parameters, body FROM %1 WHERE name = ?")
                              .arg(QString::fromLatin1(kSavedQueryTable)),
                          {name});
    if (rows.isEmpty())
        return std::nullopt;
    return SavedQuery{rows[0][0].toString(), rows[0][1].toString(), rows[0][2].toString()};
}

// A view (CREATE VIEW) is a saved query without parameters that reads it.
SavedQuery viewQuery(const QString& name) {
    // The name is put in brackets in the body, so names with spaces still read as one identifier.
    return {name, QString(), QStringLiteral("SELECT * FROM [%1]").arg(name)};
}

// A null name lists every view; any other name, even an empty one, keeps only views whose name
// equals it ignoring case.
QStringList viewNames(const std::shared_ptr<SqliteDb>& db, const QString& name = {}) {
    QStringList out;
    const auto rows =
        name.isNull()
            ? queryRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"))
            : queryRows(db,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' AND "
                                       "name = ? COLLATE NOCASE"),
                        {name});
    for (const auto& r : rows)
        out << r[0].toString();
    return out;
}

} // namespace

void jetCreateProcedure(const std::shared_ptr<SqliteDb>& db, const SavedQuery& q) {
    // The check covers stored queries, views (through jetFindProcedure) and tables, so a new name
    // must be free among all three.
    if (jetFindProcedure(db, q.name) || tableInfo(db, q.name))
        throw DataError(QStringLiteral("Object '%1' already exists.").arg(q.name));
    // IF NOT EXISTS makes the store's creation happen once; its NOCASE primary key also rejects a
    // second name differing only in letter case.
    db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY COLLATE NOCASE, "
                            "parameters TEXT, body TEXT)")
                 .arg(QString::fromLatin1(kSavedQueryTable)));
    SqliteStmt st(db, QStringLiteral("INSERT INTO %1 (name, parameters, body) VALUES (?, ?, ?)")
                          .arg(QString::fromLatin1(kSavedQueryTable)));
    st.bind(1, q.name);
    st.bind(2, q.parameters);
    st.bind(3, q.body);
    st.step();
}

void jetDropProcedure(const std::shared_ptr<SqliteDb>& db, const QString& name) {
    // Only stored queries count here; the name of a view gets the cannot-find message.
    if (!findStored(db, name))
        throw DataError(QStringLiteral("The Microsoft Jet database engine cannot find the input "
                                       "table or query '%1'.")
                            .arg(name));
    SqliteStmt st(
        db,
        QStringLiteral("DELETE FROM %1 WHERE name = ?").arg(QString::fromLatin1(kSavedQueryTable)));
    st.bind(1, name);
    st.step();
}

std::optional<SavedQuery> jetFindProcedure(const std::shared_ptr<SqliteDb>& db,
                                           const QString& name) {
    // A stored query is returned before a view of the same name is looked for.
    if (auto stored = findStored(db, name))
        return stored;
    const QStringList views = viewNames(db, name);
    if (views.isEmpty())
        return std::nullopt;
    // The view's name is taken as the catalog spells it, not as the caller typed it.
    return viewQuery(views.first());
}

QList<SavedQuery> jetProcedures(const std::shared_ptr<SqliteDb>& db) {
    QList<SavedQuery> out;
    // Without the store only views are listed.
    if (hasStore(db))
        for (const auto& r : queryRows(db, QStringLiteral("SELECT name, parameters, body FROM %1")
                                               .arg(QString::fromLatin1(kSavedQueryTable))))
            out.append({r[0].toString(), r[1].toString(), r[2].toString()});
    for (const QString& v : viewNames(db))
        out.append(viewQuery(v));
    // Stored queries and views are merged into one list ordered by name, ignoring letter case.
    std::sort(out.begin(), out.end(), [](const SavedQuery& a, const SavedQuery& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

} // namespace kx::data
