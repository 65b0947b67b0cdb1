/*
 * Turns a list of named items into package bytes and appends them to an ELF launcher. addItem
 * checks each item and stores it. build walks the items in order, writing each one's stored bytes
 * into the package body and its record into a separate table. The host record goes in after the
 * first plug-in item. After the body come the table length, the deflated table, the table's offset
 * and the trailer marker. Names travel through the table as Windows-1252, converted from UTF-8 by
 * the codecs below. build is const, so it can be called again after more items are added.
 */
#include "package/PackageWriter.h"

#include "package/PackageReader.h"

#include <zlib.h>

#include <cstring>

namespace kx::package {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw PackageError(message);
}

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to themselves.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Little-endian and keeps only the low 16 bits of v.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
// Little-endian: 0x12345678 is written as 78 56 34 12.
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// The prefix counts Windows-1252 bytes, not UTF-8 bytes: "é" is two UTF-8 bytes but gets length 1.
void putText(Bytes& out, const std::string& utf8) {
    const std::string ansi = utf8ToWindows1252(utf8);
    if (ansi.size() > 0xFFFF)
        fail("the name \"" + utf8 + "\" is longer than 65535 bytes");
    put16(out, std::uint32_t(ansi.size()));
    out.insert(out.end(), ansi.begin(), ansi.end());
}

// compressBound gives a buffer large enough for any input. compress2 then sets size to the real
// zlib-format length, and the buffer is trimmed to it.
Bytes deflateMax(const Bytes& in) {
    uLongf size = compressBound(uLong(in.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, in.data(), uLong(in.size()), Z_BEST_COMPRESSION) != Z_OK)
        fail("cannot compress an item");
    out.resize(size);
    return out;
}

// Big-endian, as PNG stores its header fields.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

} // namespace

// Decodes each sequence by its lead byte. Code points below 0x80 and from 0xA0 to 0xFF keep their
// value as the byte. Any other code point is looked up in kHighControls, so U+2013, found at index
// 22, becomes byte 0x96.
std::string utf8ToWindows1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = std::uint8_t(s[i]);
        std::uint32_t cp;
        std::size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else {
            fail("the name \"" + std::string(s) + "\" is not valid UTF-8");
        }
        // Rejects a sequence cut off by the end of the string before its continuation bytes are
        // read.
        if (i + n > s.size())
            fail("the name \"" + std::string(s) + "\" is not valid UTF-8");
        for (std::size_t k = 1; k < n; ++k) {
            const auto cc = std::uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                fail("the name \"" + std::string(s) + "\" is not valid UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += n;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(char(cp));
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (kHighControls[k] == cp)
                found = k;
        if (found < 0)
            fail("the name \"" + std::string(s) +
                 "\" holds a character that Windows-1252 "
                 "cannot represent");
        out.push_back(char(0x80 + found));
    }
    return out;
}

// Never fails: every byte maps to a code point below 0x10000, so it needs one to three UTF-8
// bytes. Byte 0xE9 becomes C3 A9.
std::string windows1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto c = std::uint8_t(ch);
        const std::uint32_t cp = (c >= 0x80 && c < 0xA0) ? kHighControls[c - 0x80] : c;
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

void PackageWriter::addItem(std::string name, ItemKind kind, Bytes content) {
    if (name.empty())
        fail("an item needs a name");
    if (!isKnownKind(std::uint8_t(kind)))
        fail("item \"" + name + "\" has an unknown kind " + std::to_string(int(kind)));
    // Converting here rejects unrepresentable or overlong names when they are added rather than in
    // build.
    if (utf8ToWindows1252(name).size() > 0xFFFF)
        fail("the name \"" + name + "\" is longer than 65535 bytes");
    // Names are compared byte for byte, so two names that differ only in case are both accepted.
    for (const Entry& e : entries_)
        if (e.name == name)
            fail("item \"" + name + "\" is listed twice");
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Requiring 24 bytes and the IHDR chunk at offset 12 keeps build's reads of width and height
    // at offsets 16 and 20 inside the content.
    if (kind == ItemKind::Image &&
        (content.size() < 24 || std::memcmp(content.data(), png, 8) != 0 ||
         std::memcmp(content.data() + 12, "IHDR", 4) != 0))
        fail("item \"" + name + "\" is not a PNG picture");
    if (content.size() > kMaxUnpackedSize)
        fail("item \"" + name + "\" is too large");
    entries_.push_back({std::move(name), kind, std::move(content)});
}

// Not checked here; build fails if a non-empty name matches no item.
void PackageWriter::setSplash(std::string name, ItemKind kind) {
    splashName_ = std::move(name);
    splashKind_ = kind;
}

void PackageWriter::setHostRecord(Bytes record) {
    // The length is little-endian: {3, 0, a, b, c} has size 5 = 2 + 3 and is accepted.
    if (record.size() < 2 || record.size() != 2u + (record[0] | (record[1] << 8)))
        fail("the host record must be a 16-bit length followed by that many bytes");
    hostRecord_ = std::move(record);
}

void PackageWriter::setTableHeader(const std::array<std::uint8_t, 8>& header) {
    tableHeader_ = header;
}

Bytes PackageWriter::build() const {
    Bytes package, table;
    table.insert(table.end(), tableHeader_.begin(), tableHeader_.end());
    // An empty splash name needs no matching item.
    bool splashFound = splashName_.empty();
    for (const Entry& e : entries_)
        splashFound = splashFound || e.name == splashName_;
    if (!splashFound)
        fail("the splash reference names \"" + splashName_ + "\", which is not an item");
    putText(table, splashName_);
    table.push_back(std::uint8_t(splashKind_));
    bool hostRecordPlaced = hostRecord_.empty();
    for (const Entry& e : entries_) {
        // Offsets count from kOffsetBase at the package start, so earlier items and an already
        // placed host record both shift later offsets.
        const std::uint64_t offset = std::uint64_t(kOffsetBase) + package.size();
        Bytes stored = isCompressedKind(e.kind) ? deflateMax(e.content) : e.content;
        // Leaves room for the host record so every offset still fits in 32 bits.
        if (offset + stored.size() + kHostRecordSize > 0xFFFFFFFFull)
            fail("the package is larger than its 32-bit offsets allow");
        putText(table, e.name);
        table.push_back(std::uint8_t(e.kind));
        // Items stored as is record an unpacked size of 0.
        put32(table, isCompressedKind(e.kind) ? std::uint32_t(e.content.size()) : 0);
        put32(table, std::uint32_t(offset));
        put32(table, std::uint32_t(stored.size()));
        if (e.kind == ItemKind::Image) {
            put32(table, be32(e.content.data() + 16));
            put32(table, be32(e.content.data() + 20));
            table.push_back(kImageFlag);
        }
        package.insert(package.end(), stored.begin(), stored.end());
        // Only the first plug-in item is followed by the host record.
        if (e.kind == ItemKind::PlugIn && !hostRecordPlaced) {
            package.insert(package.end(), hostRecord_.begin(), hostRecord_.end());
            hostRecordPlaced = true;
        }
    }
    // A host record that was set but had no plug-in item to follow is refused.
    if (!hostRecordPlaced)
        fail("the host record must follow a plug-in item, and there is none");
    // The trailer points at the length field, not at the compressed table.
    const std::uint32_t tableOffset = std::uint32_t(kOffsetBase + package.size());
    // Holds the table's length before compression.
    put32(package, std::uint32_t(table.size()));
    const Bytes compressed = deflateMax(table);
    package.insert(package.end(), compressed.begin(), compressed.end());
    put32(package, tableOffset);
    package.insert(package.end(), kTrailerMarker.begin(), kTrailerMarker.end());
    return package;
}

Bytes PackageWriter::appendTo(const Bytes& launcher) const {
    // elfImageEnd throws for a non-ELF launcher. Any bytes past the image, including a package
    // appended earlier, are refused.
    if (elfImageEnd(launcher.data(), launcher.size()) != launcher.size())
        fail("the launcher already has data after its program image");
    Bytes file = launcher;
    const Bytes package = build();
    file.insert(file.end(), package.begin(), package.end());
    return file;
}

} // namespace kx::package
