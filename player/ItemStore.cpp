/*
 * Gives the player one interface over two sources of publication items. A plain folder hands out
 * its own files; a package is read through PackageReader, and its items are written to a private
 * temporary folder on first request. open() picks the kind from the path: a directory becomes a
 * FolderStore, and anything else is opened as a package, with nullptr and an error text when that
 * fails. The package store caches extracted paths, so each item is written once. Its temporary
 * folder lives as long as the store.
 */
#include "player/ItemStore.h"

#include "package/PackageReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx::player {

ItemStore::~ItemStore() = default;

namespace {

// A folder with RUNTIME.PUB, the plug-in (*.kxr) and the item files.
class FolderStore : public ItemStore {
public:
    explicit FolderStore(const QString& folder) : dir_(folder) {}

    // The closing '/' lets callers append a file name directly.
    QString publicationFolder() const override { return dir_.absolutePath() + '/'; }

    bool readScript(QByteArray* bytes, QString* error) override {
        // The name is matched without regard to case, so a file called runtime.pub is found too.
        const QString path = findCaseless("RUNTIME.PUB");
        QFile f(path);
        // No match and an unreadable file give the same error.
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("The folder %1 holds no readable RUNTIME.PUB.")
                         .arg(QDir::toNativeSeparators(dir_.absolutePath()));
            return false;
        }
        *bytes = f.readAll();
        return true;
    }

    QString pluginPath(QString*) override {
        // With several plug-ins in the folder, the alphabetically first is used; none gives an
        // empty path and no error.
        const QStringList found = dir_.entryList({"*.kxr"}, QDir::Files, QDir::Name);
        return found.isEmpty() ? QString() : dir_.absoluteFilePath(found.first());
    }

    // An item name is found as a path below the folder: the whole name, or the
    // longest tail of an absolute authoring path that exists: "C:/Proj/images/a.png"
    // (with either separator) is found as Proj/images/a.png, images/a.png or
    // a.png. Nothing outside the folder is ever used.
    QString itemPath(const QString& name, QString*) override {
        QString n = name.trimmed();
        if (n.isEmpty()) {
            return {};
        }
        n.replace('\\', '/');
        QStringList parts = n.split('/', Qt::SkipEmptyParts);
        // A first segment such as "C:" is a drive letter and is dropped before the tails are
        // tried.
        if (!parts.isEmpty() && parts.first().endsWith(':')) {
            parts.removeFirst(); // drive letter
        }
        // Any "." or ".." segment rejects the whole name, so no tried path climbs out through
        // them.
        if (parts.contains("..") || parts.contains(".")) {
            return {};
        }
        // Longest tail first: [Proj, images, a.png] tries "Proj/images/a.png", then
        // "images/a.png", then "a.png". The first that is a file wins.
        for (qsizetype start = 0; start < parts.size(); ++start) {
            const QString rel = parts.mid(start).join('/');
            const QString path = dir_.absoluteFilePath(rel);
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
        return {};
    }

    bool isPackage() const override { return false; }

private:
    QString findCaseless(const QString& name) const {
        for (const QString& e : dir_.entryList(QDir::Files)) {
            if (e.compare(name, Qt::CaseInsensitive) == 0) {
                return dir_.absoluteFilePath(e);
            }
        }
        return {};
    }

    QDir dir_;
};

// A package appended to a launcher (or a bare package file).
class PackageStore : public ItemStore {
public:
    PackageStore(const QString& file, kx::package::PackageReader reader)
        : file_(file), reader_(std::move(reader)) {}

    QString publicationFolder() const override { return QFileInfo(file_).absolutePath() + '/'; }

    bool readScript(QByteArray* bytes, QString* error) override {
        // The first Script item is used. A read failure reports the PackageError text rather than
        // going on to another item.
        for (const auto& item : reader_.items()) {
            if (item.kind == kx::package::ItemKind::Script) {
                try {
                    const auto data = reader_.read(item);
                    *bytes = QByteArray(reinterpret_cast<const char*>(data.data()),
                                        static_cast<qsizetype>(data.size()));
                    return true;
                } catch (const kx::package::PackageError& e) {
                    *error = QString::fromStdString(e.what());
                    return false;
                }
            }
        }
        *error = QStringLiteral("The package in %1 holds no publication script.")
                     .arg(QDir::toNativeSeparators(file_));
        return false;
    }

    // A package without a PlugIn item gives an empty path and leaves *error untouched.
    QString pluginPath(QString* error) override {
        for (const auto& item : reader_.items()) {
            if (item.kind == kx::package::ItemKind::PlugIn) {
                return extract(item, error);
            }
        }
        return {};
    }

    // The exact trimmed name is tried first, then the same name with '/' turned into '\\', so a
    // name written with forward slashes still finds an item stored with backslashes.
    QString itemPath(const QString& name, QString* error) override {
        QString n = name.trimmed();
        const auto* item = reader_.find(n.toStdString());
        if (!item && n.contains('/')) {
            n.replace('/', '\\');
            item = reader_.find(n.toStdString());
        }
        return item ? extract(*item, error) : QString();
    }

    bool isPackage() const override { return true; }

private:
    // Writes the item into the private folder once: <n>/<file name of the item>,
    // so that file types stay recognisable by their extension.
    QString extract(const kx::package::ItemInfo& item, QString* error) {
        const QString name = QString::fromStdString(item.name);
        // Later requests for the same item return the first extracted path without reading the
        // package again.
        if (auto it = extracted_.constFind(name); it != extracted_.constEnd()) {
            return *it;
        }
        // The temporary folder is made on the first extraction only. If it cannot be made it is
        // reset, so the next call tries again.
        if (!temp_) {
            temp_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/KXPlay5-XXXXXX");
            if (!temp_->isValid()) {
                *error =
                    QStringLiteral("No private temporary folder: %1").arg(temp_->errorString());
                temp_.reset();
                return {};
            }
        }
        // Only the last segment of the item name is kept, with either separator. Empty, "." or
        // ".." become "item".
        QString base = name;
        base.replace('\\', '/');
        base = base.section('/', -1);
        if (base.isEmpty() || base == "." || base == "..") {
            base = "item";
        }
        // Each item gets its own numbered subfolder (1, 2, ...), so two items with the same file
        // name in different package folders do not collide.
        const QString sub = temp_->path() + '/' + QString::number(extracted_.size() + 1);
        const QString path = sub + '/' + base;
        try {
            const auto data = reader_.read(item);
            QDir().mkpath(sub);
            QFile f(path);
            // NewOnly refuses to overwrite an existing file. A short write counts as failure, and
            // a failed item is not cached.
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                f.write(reinterpret_cast<const char*>(data.data()),
                        static_cast<qint64>(data.size())) != static_cast<qint64>(data.size())) {
                *error = QStringLiteral("The item %1 could not be extracted: %2")
                             .arg(name, f.errorString());
                return {};
            }
            // Only the owner may read, write or execute the copy.
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner);
        } catch (const kx::package::PackageError& e) {
            *error = QStringLiteral("The item %1 could not be extracted: %2")
                         .arg(name, QString::fromStdString(e.what()));
            return {};
        }
        extracted_.insert(name, path);
        return path;
    }

    QString file_;
    kx::package::PackageReader reader_;
    std::unique_ptr<QTemporaryDir> temp_; // removed with everything in it at exit
    QHash<QString, QString> extracted_;
};

} // namespace

// Both the PackageError catch and the general one return nullptr with *error set; only the wording
// of the message differs.
std::unique_ptr<ItemStore> ItemStore::open(const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("%1 does not exist.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    // Any directory becomes a FolderStore here; whether it holds RUNTIME.PUB is found out only by
    // readScript.
    if (info.isDir()) {
        return std::make_unique<FolderStore>(info.absoluteFilePath());
    }
    try {
        auto reader = kx::package::PackageReader::open(info.absoluteFilePath().toStdString());
        return std::make_unique<PackageStore>(info.absoluteFilePath(), std::move(reader));
    } catch (const kx::package::PackageError& e) {
        *error = QStringLiteral("%1 holds no readable publication package: %2")
                     .arg(QDir::toNativeSeparators(path), QString::fromStdString(e.what()));
        return nullptr;
    } catch (const std::exception& e) {
        *error = QStringLiteral("%1 could not be read: %2")
                     .arg(QDir::toNativeSeparators(path), QString::fromStdString(e.what()));
        return nullptr;
    }
}

} // namespace kx::player
