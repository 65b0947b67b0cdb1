#include "platform/data/AccessKeys.h"

#include "platform/isolation/Isolated.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mdbtools.h>

#include <fcntl.h>
#include <unistd.h>

namespace kx::data {

namespace {

// A table definition of hostile bytes could name thousands of indexes; no
// real file's keys come near this.
constexpr qsizetype kMaxMessage = 16 * 1024 * 1024;

// Index type 1 is the primary key, 2 the reference a relationship keeps on
// the table at its other end (no index of this table's own).
constexpr unsigned char kPrimaryIndex = 1;
constexpr unsigned char kReferenceIndex = 2;

QString nameOf(const char* text) {
    return QString::fromUtf8(text, qstrnlen(text, MDB_MAX_OBJ_NAME));
}

AccessTableKeys tableKeys(MdbTableDef* table) {
    AccessTableKeys keys;
    mdb_read_columns(table);
    if (!table->columns)
        return keys;
    for (unsigned i = 0; i < table->columns->len; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        // Complex columns (attachments, multi-value) carry the same flag.
        if (c->is_long_auto && c->col_type == MDB_LONGINT)
            keys.autoIncrement << nameOf(c->name);
    }
    // Its answer is no sign of success; the table's list of indexes is.
    mdb_read_indices(table);
    if (!table->indices)
        return keys;
    for (unsigned i = 0; i < table->indices->len; ++i) {
        auto* x = static_cast<MdbIndex*>(g_ptr_array_index(table->indices, i));
        if (x->index_type == kReferenceIndex)
            continue;
        AccessIndex index;
        index.name = nameOf(x->name);
        index.primary = x->index_type == kPrimaryIndex;
        index.unique = index.primary || (x->flags & MDB_IDX_UNIQUE);
        const unsigned count = std::min<unsigned>(x->num_keys, MDB_MAX_IDX_COLS);
        for (unsigned k = 0; k < count; ++k) {
            const int number = x->key_col_num[k]; // counts from 1
            if (number < 1 || unsigned(number) > table->columns->len) {
                index.columns.clear();
                break;
            }
            index.columns << nameOf(
                static_cast<MdbColumn*>(g_ptr_array_index(table->columns, number - 1))->name);
        }
        if (!index.columns.isEmpty())
            keys.indexes << index;
    }
    return keys;
}

// The child's complaints about a damaged file are libmdb's, not the
// program's; the caller learns of it through the missing keys.
void quietChild() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

// Runs in the child: libmdb reads the table definitions of an opened file.
QByteArray keysOf(MdbHandle* mdb) {
    if (!mdb)
        return {};
    AccessKeys keys;
    if (mdb_read_catalog(mdb, MDB_TABLE)) {
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
                continue;
            MdbTableDef* table = mdb_read_table(entry);
            if (!table)
                continue;
            keys.insert(nameOf(table->name), tableKeys(table));
            mdb_free_tabledef(table);
        }
    }
    mdb_close(mdb);
    return encodeAccessKeys(keys);
}

std::optional<AccessKeys> fromChild(const std::optional<QByteArray>& message) {
    if (!message || message->isEmpty())
        return std::nullopt;
    return decodeAccessKeys(*message);
}

QJsonArray toArray(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

// The texts of a JSON array of texts; nothing when it holds anything else.
std::optional<QStringList> texts(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

} // namespace

std::optional<AccessKeys> readAccessKeys(const QString& path, int timeoutMs) {
    const QByteArray file = QFile::encodeName(path);
    return fromChild(isolation::runIsolated(
        [&] {
            quietChild();
            return keysOf(mdb_open(file.constData(), MDB_NOFLAGS));
        },
        timeoutMs, kMaxMessage));
}

std::optional<AccessKeys> readAccessKeys(const QByteArray& file, int timeoutMs) {
    return fromChild(isolation::runIsolated(
        [&] {
            // libmdb reads the buffer in place and never writes it; the
            // child's copy is its own anyway.
            quietChild();
            QByteArray bytes = file;
            return keysOf(mdb_open_buffer(bytes.data(), size_t(bytes.size()), MDB_NOFLAGS));
        },
        timeoutMs, kMaxMessage));
}

QByteArray encodeAccessKeys(const AccessKeys& keys) {
    QJsonObject tables;
    for (auto t = keys.begin(); t != keys.end(); ++t) {
        QJsonArray indexes;
        for (const AccessIndex& i : t->indexes)
            indexes.append(QJsonObject{{QStringLiteral("name"), i.name},
                                       {QStringLiteral("primary"), i.primary},
                                       {QStringLiteral("unique"), i.unique},
                                       {QStringLiteral("columns"), toArray(i.columns)}});
        tables.insert(t.key(), QJsonObject{{QStringLiteral("auto"), toArray(t->autoIncrement)},
                                           {QStringLiteral("indexes"), indexes}});
    }
    return QJsonDocument(tables).toJson(QJsonDocument::Compact);
}

std::optional<AccessKeys> decodeAccessKeys(const QByteArray& message) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    AccessKeys keys;
    const QJsonObject tables = doc.object();
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        if (!t->isObject())
            return std::nullopt;
        const QJsonObject table = t->toObject();
        AccessTableKeys k;
        const auto autos = texts(table.value(QStringLiteral("auto")));
        const QJsonValue indexes = table.value(QStringLiteral("indexes"));
        if (!autos || !indexes.isArray())
            return std::nullopt;
        k.autoIncrement = *autos;
        for (const QJsonValue& v : indexes.toArray()) {
            const QJsonObject o = v.toObject();
            const QJsonValue name = o.value(QStringLiteral("name"));
            const QJsonValue primary = o.value(QStringLiteral("primary"));
            const QJsonValue unique = o.value(QStringLiteral("unique"));
            const auto columns = texts(o.value(QStringLiteral("columns")));
            if (!v.isObject() || !name.isString() || !primary.isBool() || !unique.isBool() ||
                !columns || columns->isEmpty())
                return std::nullopt;
            k.indexes << AccessIndex{name.toString(), primary.toBool(), unique.toBool(), *columns};
        }
        keys.insert(t.key(), k);
    }
    return keys;
}

} // namespace kx::data
