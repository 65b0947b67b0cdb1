// Byte layout of the publication package appended to the launcher.
//
// The package starts right after the launcher's ELF image. Item offsets count
// from a base that lies kOffsetBase bytes before that start. The file ends with
// the trailer: a 32-bit value (the base-relative offset of the table-length
// field) and the 7-byte marker. docs/package-format.md describes every field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::package {

// What an item holds; the value is the kind byte in the file table.
enum class ItemKind : std::uint8_t {
    Script = 1,  // the publication script, stored as is
    Image = 3,   // a PNG picture, stored as is
    Report = 13, // a report file, one zlib stream
    PlugIn = 16, // the plug-in library, one zlib stream
};

// True for the kinds whose bytes are one zlib stream in the package.
constexpr bool isCompressedKind(ItemKind kind) {
    return kind == ItemKind::Report || kind == ItemKind::PlugIn;
}

// True for the four kind bytes a file table may hold.
constexpr bool isKnownKind(std::uint8_t kind) {
    return kind == 1 || kind == 3 || kind == 13 || kind == 16;
}

// Distance from the offset base to the first byte of the package.
inline constexpr std::uint32_t kOffsetBase = 108544; // 0x1A800

// Last seven bytes of every package file.
inline constexpr std::array<std::uint8_t, 7> kTrailerMarker = {0x23, 0x6E, 0x25, 0x42,
                                                               0x26, 0x65, 0x29};

// Trailer: 32-bit value, then the marker.
inline constexpr std::size_t kTrailerSize = 4 + kTrailerMarker.size();

// First eight bytes of the decompressed file table as the authoring tool writes them.
inline constexpr std::array<std::uint8_t, 8> kDefaultTableHeader = {0x0B, 0x0C, 0x07, 0x00,
                                                                    0x00, 0x00, 0x00, 0x00};

// The host record after the plug-in item: 16-bit length, then that many bytes.
inline constexpr std::size_t kHostRecordPayload = 49;
inline constexpr std::size_t kHostRecordSize = 2 + kHostRecordPayload; // 51

// Image records carry this flag byte.
inline constexpr std::uint8_t kImageFlag = 1;

// Refuse anything that claims to unpack to more than this; keeps a hostile
// table or item from making the reader allocate without bound.
inline constexpr std::uint32_t kMaxUnpackedSize = 512u * 1024 * 1024;

// The file table, compressed or not, is never larger than this.
inline constexpr std::uint32_t kMaxTableSize = 64u * 1024 * 1024;

} // namespace kx::package
