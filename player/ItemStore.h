// The publication's items: the script, the plug-in and the files the script
// names (pictures, reports). A package extracts items into a private folder
// on first use; a plain folder hands out its own files.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kx::package {
class PackageReader;
}

namespace kx::player {

class ItemStore {
public:
    virtual ~ItemStore();

    // Opens a package file or a folder holding RUNTIME.PUB. Returns nullptr and
    // sets *error when it cannot be read.
    static std::unique_ptr<ItemStore> open(const QString& path, QString* error);

    // The publication's folder with a closing "/": the package file's folder,
    // or the folder itself.
    virtual QString publicationFolder() const = 0;
    // The bytes of RUNTIME.PUB.
    virtual bool readScript(QByteArray* bytes, QString* error) = 0;
    // The plug-in as a file path; empty when the publication carries none.
    virtual QString pluginPath(QString* error) = 0;
    // The file for an item name, extracting it when needed; empty when name is
    // no item. Sets *error only when an item exists but cannot be extracted.
    virtual QString itemPath(const QString& name, QString* error) = 0;
    // True when the store is a package (items are extracted copies).
    virtual bool isPackage() const = 0;
};

} // namespace kx::player
