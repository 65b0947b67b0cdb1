// Builds a publication package and appends it to a launcher file.
//
//   kx::package::PackageWriter w;
//   w.setSplash("images/splash.png", kx::package::ItemKind::Image);
//   w.addItem("images/splash.png", ItemKind::Image, pngBytes);
//   w.addItem(pluginName, ItemKind::PlugIn, libraryBytes);
//   w.setHostRecord(record51);
//   Bytes file = w.appendTo(launcherBytes); // or writePackagedLauncher()
//
// Items are written in the order added; kinds 13 and 16 are compressed with
// zlib at maximum compression; the host record follows the first plug-in item.
// Every failure throws PackageError. package/PackageFile.h writes the result.
#pragma once

#include "package/PackageError.h"
#include "package/PackageFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::package {

using Bytes = std::vector<std::uint8_t>;

class PackageWriter {
public:
    // Adds an item after the ones already added. The name is UTF-8 and must be
    // representable in Windows-1252, non-empty, unique and at most 65535 bytes.
    // Images must be PNG files (their width and height go into the table).
    void addItem(std::string name, ItemKind kind, Bytes content);

    // The splash reference written at the head of the table.
    void setSplash(std::string name, ItemKind kind);

    // The host record, whole: a 16-bit length followed by that many bytes. It
    // is copied unchanged after the first plug-in item.
    void setHostRecord(Bytes record);

    // The eight header bytes of the file table (kDefaultTableHeader unless set).
    void setTableHeader(const std::array<std::uint8_t, 8>& header);

    // The package bytes, to be placed directly after a launcher image (the
    // offsets count from the package start, so they do not depend on the
    // image). Throws PackageError.
    Bytes build() const;

    // The launcher's bytes followed by the package. Refuses a launcher that
    // is not an ELF file or already has bytes after its image.
    Bytes appendTo(const Bytes& launcher) const;

private:
    struct Entry {
        std::string name;
        ItemKind kind;
        Bytes content;
    };
    std::vector<Entry> entries_;
    std::string splashName_;
    ItemKind splashKind_ = ItemKind::Image;
    Bytes hostRecord_;
    std::array<std::uint8_t, 8> tableHeader_ = kDefaultTableHeader;
};

// Converts between UTF-8 and Windows-1252, the text of the file table.
// Throws PackageError for a character Windows-1252 cannot hold.
std::string utf8ToWindows1252(std::string_view utf8);
std::string windows1252ToUtf8(std::string_view ansi);

} // namespace kx::package
