// Reads the publication package appended to a launcher file.
//
//   auto pkg = kx::package::PackageReader::open("/path/to/PenwickDemo");
//   for (const auto& item : pkg.items()) ...
//   std::vector<std::uint8_t> script = pkg.read("RUNTIME.PUB");
//
// open() checks the whole frame at once: the marker, the trailer, the table
// length, the compressed table and every record's offset and size against the
// file. Item contents are read (and decompressed) only when asked for. Every
// failure throws PackageError with a message naming what is wrong; nothing is
// ever read outside the file. Item names are UTF-8 here and Windows-1252 in
// the file. A reader may be shared between threads once opened.
#pragma once

#include "package/PackageError.h"
#include "package/PackageFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::package {

using Bytes = std::vector<std::uint8_t>;

// One record of the file table.
struct ItemInfo {
    std::string name; // UTF-8
    ItemKind kind = ItemKind::Script;
    std::uint32_t unpackedSize = 0; // 0 for items stored as is
    std::uint32_t offset = 0;       // base-relative, as in the file
    std::uint32_t storedSize = 0;   // bytes the item occupies in the file
    std::uint32_t width = 0;        // images only
    std::uint32_t height = 0;       // images only
    std::uint8_t flag = 0;          // images only
    std::uint64_t filePosition = 0; // where the stored bytes begin in the file
};

// The splash reference at the head of the file table.
struct SplashRef {
    std::string name; // UTF-8; names an item (or is empty)
    ItemKind kind = ItemKind::Image;
};

class PackageReader {
public:
    // Opens the launcher file at path, finds the package after its ELF image
    // and reads the file table. Throws PackageError.
    static PackageReader open(const std::string& path);

    // Reads a package held in memory. packageStart is where the package begins
    // (0 for a bare package); when it is empty, the end of the ELF image that
    // the bytes begin with is used. Throws PackageError.
    static PackageReader fromBytes(Bytes bytes, std::optional<std::uint64_t> packageStart = {});

    // Where the package begins in the file (the end of the launcher image).
    std::uint64_t packageStart() const;

    // The eight header bytes of the file table.
    const std::array<std::uint8_t, 8>& tableHeader() const;

    // The splash reference.
    const SplashRef& splash() const;

    // Every item, in package order.
    const std::vector<ItemInfo>& items() const;

    // The item with this name (exact match first, then ignoring ASCII case);
    // nullptr when there is none.
    const ItemInfo* find(std::string_view name) const;

    // The item's content, decompressed for kinds 13 and 16 and checked to be
    // exactly its unpacked size. Throws PackageError (also for an unknown name).
    Bytes read(std::string_view name) const;
    Bytes read(const ItemInfo& item) const;

    // The item's bytes exactly as stored in the package.
    Bytes readStored(const ItemInfo& item) const;

    // The whole host record (16-bit length and its bytes) that follows the
    // plug-in item; empty when the package has none.
    const Bytes& hostRecord() const;

    // Base-relative offset of the table-length field (the trailer value).
    std::uint32_t trailerValue() const;

    // Decompressed length of the file table.
    std::uint32_t tableLength() const;

    struct Source; // where the bytes come from (file or memory)
    struct Table;  // the parsed file table

private:
    PackageReader(std::shared_ptr<Source> source, std::shared_ptr<const Table> table);
    std::shared_ptr<Source> source_;
    std::shared_ptr<const Table> table_;
};

// Where the ELF image at the start of bytes ends: past its section data, its
// section header table and every segment. Throws PackageError when the bytes
// do not begin with a well-formed ELF header.
std::uint64_t elfImageEnd(const std::uint8_t* data, std::size_t size);

} // namespace kx::package
