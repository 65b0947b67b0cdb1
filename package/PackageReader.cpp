/*
 * Opens the publication package appended after an ELF launcher, either from a file on disk or from
 * bytes in memory. readTable runs the whole check: it finds where the ELF image ends, reads the
 * trailer at the file's end, follows it to the table-length field, inflates the file table to
 * exactly that length, decodes its records in parseTable, and in checkLayout requires the items to
 * follow each other while it picks up the host record and each item's absolute file position. The
 * resulting Table is immutable and shared, and items are read later, on demand, through a Source
 * whose reads are bounds-checked. Every failure is raised as a PackageError.
 */
#include "package/PackageReader.h"

#include "package/PackageWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace kx::package {

namespace {

// zlib cannot expand data by more than about 1032:1; anything claiming more
// is damaged or hostile and is refused before any memory is spent on it.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Little-endian decoders; the callers supply the bounds checks.
std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint64_t le64(const std::uint8_t* p) {
    return std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32);
}

[[noreturn]] void fail(const std::string& message) {
    throw PackageError(message);
}

// Example: 100 stored bytes allow at most 100 * 1032 + 64 = 103264 unpacked bytes, and nothing
// above 512 MiB passes whatever the stored size.
bool plausibleUnpackedSize(std::uint64_t unpacked, std::uint64_t stored) {
    return unpacked <= kMaxUnpackedSize && unpacked <= stored * kMaxInflateRatio + 64;
}

// Inflates one zlib stream that must use all of in and give exactly
// expected bytes; never writes or allocates past expected + 1.
Bytes inflateExact(const std::uint8_t* in, std::size_t inSize, std::uint32_t expected,
                   const std::string& what) {
    // The recorded size is checked before any buffer is allocated.
    if (!plausibleUnpackedSize(expected, inSize))
        fail(what + ": recorded size " + std::to_string(expected) + " is impossible for " +
             std::to_string(inSize) + " compressed bytes");
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        fail(what + ": cannot start decompression");
    // Room for one byte past expected is how an over-long stream is detected without reading all
    // of it.
    const std::size_t limit = std::size_t(expected) + 1;
    // The first buffer is about four times the input, at least 64 KiB, but never above the limit;
    // e.g. expected 1000 with 300 input bytes gives min(1001, 65536) = 1001.
    Bytes out(std::min<std::size_t>(limit, std::max<std::size_t>(65536, inSize * 4)));
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = uInt(inSize);
    std::size_t produced = 0;
    int rc = Z_OK;
    while (true) {
        zs.next_out = out.data() + produced;
        zs.avail_out = uInt(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only means no progress was possible; the output-full and input-empty checks
        // below decide what happens next.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            inflateEnd(&zs);
            fail(what + ": compressed data is damaged");
        }
        // The output is full: at the limit, produced is expected + 1 and is reported below as too
        // much; otherwise the buffer doubles, capped at the limit.
        if (zs.avail_out == 0) {
            if (out.size() >= limit)
                break; // one byte past the recorded size: too much
            out.resize(std::min(limit, out.size() * 2));
            continue;
        }
        // The input is used up while output room remains, so the stream is cut short.
        if (zs.avail_in == 0) {
            inflateEnd(&zs);
            fail(what + ": compressed data ends early");
        }
    }
    // Bytes left unread after the end of the stream make the input invalid, since the stream must
    // use all of it.
    const std::size_t leftOver = zs.avail_in;
    inflateEnd(&zs);
    if (produced > expected)
        fail(what + ": decompresses to more than its recorded size of " + std::to_string(expected) +
             " bytes");
    if (produced < expected)
        fail(what + ": decompresses to " + std::to_string(produced) +
             " bytes, less than its recorded size of " + std::to_string(expected));
    if (leftOver != 0)
        fail(what + ": unexpected bytes after the compressed data");
    out.resize(produced);
    return out;
}

using ReadFn = std::function<void(std::uint64_t, std::size_t, std::uint8_t*)>;

// The image ends at the furthest byte covered by the ELF header, the program and section header
// tables, any segment's file bytes or any section's data. Example: a 64-byte header and a section
// header table at 10000 with 30 entries of 64 bytes give 11920 when nothing else reaches further.
std::uint64_t imageEnd(std::uint64_t size, const ReadFn& read) {
    std::uint8_t h[64];
    if (size < 52)
        fail("the file is not an executable with a package: too short for an ELF header");
    // A 32-bit header is 52 bytes and a 64-bit one 64, so a file under 64 bytes can only hold the
    // shorter header.
    read(0, size < 64 ? 52 : 64, h);
    if (!(h[0] == 0x7F && h[1] == 'E' && h[2] == 'L' && h[3] == 'F'))
        fail("the file is not an executable with a package: no ELF header");
    const bool is64 = h[4] == 2;
    // Only ELF class 1 or 2 with little-endian data encoding is accepted.
    if ((h[4] != 1 && h[4] != 2) || h[5] != 1)
        fail("the file is not a little-endian ELF executable");
    if (is64 && size < 64)
        fail("the ELF header is truncated");
    std::uint64_t phoff, shoff;
    std::uint32_t phentsize, phnum, shentsize, shnum, ehsize;
    if (is64) {
        phoff = le64(h + 32);
        shoff = le64(h + 40);
        ehsize = le16(h + 52);
        phentsize = le16(h + 54);
        phnum = le16(h + 56);
        shentsize = le16(h + 58);
        shnum = le16(h + 60);
    } else {
        phoff = le32(h + 28);
        shoff = le32(h + 32);
        ehsize = le16(h + 40);
        phentsize = le16(h + 42);
        phnum = le16(h + 44);
        shentsize = le16(h + 46);
        shnum = le16(h + 48);
    }
    const std::uint32_t minSh = is64 ? 64 : 40, minPh = is64 ? 56 : 32;
    // The image ends at least at the end of the ELF header.
    std::uint64_t end = std::max<std::uint64_t>(ehsize, is64 ? 64 : 52);
    // The check is written as off > size || len > size - off so that off + len cannot wrap; a
    // range that passes pushes end out.
    auto within = [&](std::uint64_t off, std::uint64_t len, const char* what) {
        if (off > size || len > size - off)
            fail(std::string("the ELF image is truncated: its ") + what +
                 " lies past the end of the file");
        end = std::max(end, off + len);
    };
    if (shoff != 0 && shentsize < minSh)
        fail("the ELF header is damaged: bad section header size");
    // With extended numbering the real section count is in the size field of section 0.
    if (shoff != 0 && shnum == 0) { // more than 0xff00 sections: count in section 0
        std::uint8_t s0[64];
        within(shoff, minSh, "section header table");
        read(shoff, minSh, s0);
        const std::uint64_t n = is64 ? le64(s0 + 32) : le32(s0 + 20);
        // Bounding n by the bytes remaining keeps the later n * shentsize from running past the
        // file.
        if (n > (size - shoff) / shentsize)
            fail("the ELF image is truncated: its section header table lies past the end of the "
                 "file");
        shnum = std::uint32_t(n);
    }
    if (phnum != 0 && phentsize < minPh)
        fail("the ELF header is damaged: bad program header size");
    if (phnum != 0)
        within(phoff, std::uint64_t(phnum) * phentsize, "program header table");
    if (shnum != 0)
        within(shoff, std::uint64_t(shnum) * shentsize, "section header table");
    std::uint8_t e[64];
    // Only the leading minPh or minSh bytes of each entry are read, which is enough for the offset
    // and size fields.
    for (std::uint32_t i = 0; i < phnum; ++i) {
        read(phoff + std::uint64_t(i) * phentsize, minPh, e);
        const std::uint64_t off = is64 ? le64(e + 8) : le32(e + 4);
        const std::uint64_t filesz = is64 ? le64(e + 32) : le32(e + 16);
        within(off, filesz, "segment");
    }
    for (std::uint32_t i = 0; i < shnum; ++i) {
        read(shoff + std::uint64_t(i) * shentsize, minSh, e);
        const std::uint32_t type = le32(e + 4);
        // These types take no space in the file, so their offsets do not extend the image.
        if (type == 0 || type == 8) // SHT_NULL, SHT_NOBITS: no bytes in the file
            continue;
        const std::uint64_t off = is64 ? le64(e + 24) : le32(e + 16);
        const std::uint64_t len = is64 ? le64(e + 32) : le32(e + 20);
        within(off, len, "section data");
    }
    return end;
}

// Only A-Z are folded to lowercase; every other byte, including non-ASCII, must match exactly.
bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return low(x) == low(y);
           });
}

} // namespace

// Random-access byte source; reader() wraps read() in a bounds check, so a range outside the
// source becomes a PackageError instead of a read beyond it.
struct PackageReader::Source {
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly len bytes at pos, which the caller has checked lie inside the source.
    virtual void read(std::uint64_t pos, std::size_t len, std::uint8_t* out) = 0;

    ReadFn reader() {
        return [this](std::uint64_t pos, std::size_t len, std::uint8_t* out) {
            if (pos > size() || len > size() - pos)
                fail("read past the end of the package file");
            read(pos, len, out);
        };
    }
};

namespace {

struct MemorySource final : PackageReader::Source {
    Bytes bytes;
    explicit MemorySource(Bytes b) : bytes(std::move(b)) {}
    std::uint64_t size() const override { return bytes.size(); }
    void read(std::uint64_t pos, std::size_t len, std::uint8_t* out) override {
        // The zero-length case is skipped, so an empty buffer's data pointer is never passed to
        // memcpy.
        if (len != 0)
            std::memcpy(out, bytes.data() + pos, len);
    }
};

// Requires a regular file and takes its size once at open; the mutex keeps each seek and its read
// together when several callers share the source.
struct FileSource final : PackageReader::Source {
    std::FILE* file = nullptr;
    std::uint64_t fileSize = 0;
    std::string path;
    std::mutex mutex;

    explicit FileSource(const std::string& p) : path(p) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0)
            fail("cannot open " + p + ": " + std::strerror(errno));
        if (!S_ISREG(st.st_mode))
            fail("cannot read " + p + ": not a regular file");
        file = std::fopen(p.c_str(), "rb");
        if (!file)
            fail("cannot open " + p + ": " + std::strerror(errno));
        if (fseeko(file, 0, SEEK_END) != 0 || ftello(file) < 0) {
            std::fclose(file);
            fail("cannot read " + p + ": not a regular file");
        }
        fileSize = std::uint64_t(ftello(file));
    }
    ~FileSource() override { std::fclose(file); }
    std::uint64_t size() const override { return fileSize; }
    void read(std::uint64_t pos, std::size_t len, std::uint8_t* out) override {
        std::lock_guard lock(mutex);
        // A short read, for instance from a file that shrank after open, is reported as an error.
        if (fseeko(file, off_t(pos), SEEK_SET) != 0 || std::fread(out, 1, len, file) != len)
            fail("cannot read " + path + ": the file changed or could not be read");
    }
};

} // namespace

// Parsed package state: packageStart is an absolute file offset, while trailerValue and the item
// offsets are base-relative; filePosition in each item is absolute.
struct PackageReader::Table {
    std::uint64_t packageStart = 0;
    std::uint32_t trailerValue = 0;
    std::uint32_t tableLength = 0;
    std::array<std::uint8_t, 8> header{};
    SplashRef splash;
    std::vector<ItemInfo> items;
    Bytes hostRecord;
};

namespace {

// Walks the decompressed table; every field is checked against its length.
void parseTable(const Bytes& t, PackageReader::Table& out) {
    // need compares against the bytes left, so pos never moves past t.size() and a bad length
    // cannot overrun.
    std::size_t pos = 0;
    auto need = [&](std::size_t n, const char* what) {
        if (n > t.size() - pos)
            fail(std::string("the file table does not end where its length says (") + what +
                 " runs past its end)");
    };
    auto u8 = [&](const char* what) {
        need(1, what);
        return t[pos++];
    };
    auto u16 = [&](const char* what) {
        need(2, what);
        pos += 2;
        return le16(&t[pos - 2]);
    };
    auto u32 = [&](const char* what) {
        need(4, what);
        pos += 4;
        return le32(&t[pos - 4]);
    };
    // A 16-bit byte count followed by that many Windows-1252 bytes, returned as UTF-8.
    auto text = [&](const char* what) {
        const std::uint16_t n = u16(what);
        need(n, what);
        std::string s(reinterpret_cast<const char*>(&t[pos]), n);
        pos += n;
        return windows1252ToUtf8(s);
    };
    auto kind = [&](const char* what) {
        const std::uint8_t k = u8(what);
        if (!isKnownKind(k))
            fail("the file table names an unknown item kind " + std::to_string(k));
        return ItemKind(k);
    };

    // The 8-byte header is kept as it is and not checked.
    need(8, "the table header");
    std::copy_n(t.begin(), 8, out.header.begin());
    pos = 8;
    // The splash reference is read before the items; an empty name is allowed and only a non-empty
    // one is checked, in checkLayout.
    out.splash.name = text("the splash reference");
    out.splash.kind = kind("the splash reference");
    // Records continue until the table's end exactly: name, kind, unpacked size, offset and stored
    // size, plus width, height and flag for images; an image named "a" takes 2 + 1 + 1 + 12 + 9 =
    // 25 bytes.
    while (pos < t.size()) {
        ItemInfo item;
        item.name = text("an item name");
        item.kind = kind("an item record");
        item.unpackedSize = u32("an item record");
        item.offset = u32("an item record");
        item.storedSize = u32("an item record");
        if (item.kind == ItemKind::Image) {
            item.width = u32("an image record");
            item.height = u32("an image record");
            item.flag = u8("an image record");
        }
        if (item.name.empty())
            fail("the file table holds an item without a name");
        out.items.push_back(std::move(item));
    }
}

// Every item must lie inside the package, in order, one after another; the one
// allowed gap is the host record right after a plug-in item.
void checkLayout(PackageReader::Table& table, std::uint64_t fileSize, const ReadFn& read) {
    // The table-length field sits right after the last item, so its base-relative position is
    // where the items must end.
    const std::uint32_t tablePos = table.trailerValue; // base-relative end of the items
    // The first item must begin exactly at the package start, which is base-relative offset
    // kOffsetBase.
    std::uint32_t expected = kOffsetBase;
    std::set<std::string> names;
    for (std::size_t i = 0; i < table.items.size(); ++i) {
        ItemInfo& item = table.items[i];
        const std::string what = "item \"" + item.name + "\"";
        // Duplicates are found by exact name; names differing only in case count as different.
        if (!names.insert(item.name).second)
            fail("the file table lists " + what + " twice");
        // A gap is read as the host record only right after a plug-in item, only once, and only if
        // at least its two length bytes fit before the table.
        if (item.offset != expected && i > 0 && table.items[i - 1].kind == ItemKind::PlugIn &&
            table.hostRecord.empty() && expected <= tablePos && tablePos - expected >= 2) {
            std::uint8_t len[2];
            read(table.packageStart + (expected - kOffsetBase), 2, len);
            // The record size counts the length field itself, so a length of 49 gives 51, the same
            // as kHostRecordSize.
            const std::uint32_t recordSize = 2u + le16(len);
            if (recordSize > tablePos - expected)
                fail("the host record after the plug-in runs past the items");
            table.hostRecord.resize(recordSize);
            read(table.packageStart + (expected - kOffsetBase), recordSize,
                 table.hostRecord.data());
            expected += recordSize;
        }
        if (item.offset != expected)
            fail(what + " has offset " + std::to_string(item.offset) + " where " +
                 std::to_string(expected) + " was expected");
        // expected never exceeds tablePos here, so the subtraction cannot wrap.
        if (item.storedSize > tablePos - expected)
            fail(what + " runs past the end of the items");
        item.filePosition = table.packageStart + (item.offset - kOffsetBase);
        // Only compressed kinds have an unpacked size that can differ from the stored one.
        if (isCompressedKind(item.kind) &&
            !plausibleUnpackedSize(item.unpackedSize, item.storedSize))
            fail(what + " records an impossible unpacked size of " +
                 std::to_string(item.unpackedSize) + " bytes");
        expected = item.offset + item.storedSize;
    }
    // A host record after a final plug-in is accepted only when it fills the gap to the table
    // exactly; any other gap fails the end check below.
    if (!table.items.empty() && table.items.back().kind == ItemKind::PlugIn &&
        expected != tablePos && tablePos - expected >= 2) {
        std::uint8_t len[2];
        read(table.packageStart + (expected - kOffsetBase), 2, len);
        const std::uint32_t recordSize = 2u + le16(len);
        if (recordSize == tablePos - expected) {
            table.hostRecord.resize(recordSize);
            read(table.packageStart + (expected - kOffsetBase), recordSize,
                 table.hostRecord.data());
            expected += recordSize;
        }
    }
    if (expected != tablePos)
        fail("the items end at offset " + std::to_string(expected) +
             " but the file table starts at " + std::to_string(tablePos));
    // Matched by exact name, unlike PackageReader::find.
    if (!table.splash.name.empty() && !names.count(table.splash.name))
        fail("the splash reference names \"" + table.splash.name + "\", which is not an item");
    (void)fileSize;
}

} // namespace

// Runs the same image-end computation over a memory buffer, with reads checked against size.
std::uint64_t elfImageEnd(const std::uint8_t* data, std::size_t size) {
    return imageEnd(size, [&](std::uint64_t pos, std::size_t len, std::uint8_t* out) {
        if (pos > size || len > size - pos)
            fail("read past the end of the ELF image");
        std::memcpy(out, data + pos, len);
    });
}

namespace {

// start skips the ELF scan when given; otherwise the package is taken to begin where the ELF image
// ends.
std::shared_ptr<const PackageReader::Table> readTable(PackageReader::Source& source,
                                                      std::optional<std::uint64_t> start) {
    const ReadFn read = source.reader();
    const std::uint64_t size = source.size();
    auto table = std::make_shared<PackageReader::Table>();
    table->packageStart = start ? *start : imageEnd(size, read);
    if (table->packageStart > size)
        fail("the package start lies past the end of the file");
    const std::uint64_t available = size - table->packageStart;
    if (available == 0)
        fail("the file holds no package after the program");
    // The least a package can hold is the 4-byte table-length field and the trailer.
    if (available < kTrailerSize + 4)
        fail("the package is truncated: too short for a file table and trailer");
    std::uint8_t trailer[kTrailerSize];
    // The trailer is the file's last bytes: a 32-bit value followed by the marker.
    read(size - kTrailerSize, kTrailerSize, trailer);
    if (!std::equal(kTrailerMarker.begin(), kTrailerMarker.end(), trailer + 4))
        fail("the package is damaged or truncated: wrong trailer marker");
    table->trailerValue = le32(trailer);
    // The table-length field must lie inside the package, before the trailer.
    const std::uint64_t roomForTable = available - kTrailerSize - 4;
    // The length field must lie in the package, before the trailer; e.g. a packageStart of 5000
    // and a trailer value of kOffsetBase + 200 put it at byte 5200.
    if (table->trailerValue < kOffsetBase || table->trailerValue - kOffsetBase > roomForTable)
        fail("the package trailer is damaged: the file table position " +
             std::to_string(table->trailerValue) + " lies outside the package");
    const std::uint64_t lengthPos = table->packageStart + (table->trailerValue - kOffsetBase);
    std::uint8_t lengthField[4];
    read(lengthPos, 4, lengthField);
    table->tableLength = le32(lengthField);
    // The compressed table fills everything from after the length field up to the trailer.
    const std::uint64_t compressedPos = lengthPos + 4;
    const std::size_t compressedSize = std::size_t(size - kTrailerSize - compressedPos);
    if (compressedSize == 0)
        fail("the package is damaged: the file table is missing");
    // Both the stored and the claimed table size are capped before anything is allocated.
    if (compressedSize > kMaxTableSize || table->tableLength > kMaxTableSize)
        fail("the package is damaged: the file table is larger than " +
             std::to_string(kMaxTableSize) + " bytes");
    Bytes compressed(compressedSize);
    read(compressedPos, compressedSize, compressed.data());
    const Bytes plain =
        inflateExact(compressed.data(), compressed.size(), table->tableLength, "the file table");
    parseTable(plain, *table);
    checkLayout(*table, size, read);
    return table;
}

} // namespace

// Copies of a PackageReader share the same source and the same immutable table.
PackageReader::PackageReader(std::shared_ptr<Source> source, std::shared_ptr<const Table> table)
    : source_(std::move(source)), table_(std::move(table)) {}

// Errors from reading the table get the path as a prefix; the FileSource constructor runs outside
// the try and its messages already name the path.
PackageReader PackageReader::open(const std::string& path) {
    auto source = std::make_shared<FileSource>(path);
    try {
        auto table = readTable(*source, std::nullopt);
        return PackageReader(std::move(source), std::move(table));
    } catch (const PackageError& e) {
        fail(path + ": " + e.what());
    }
}

// Errors here carry no path prefix.
PackageReader PackageReader::fromBytes(Bytes bytes, std::optional<std::uint64_t> packageStart) {
    auto source = std::make_shared<MemorySource>(std::move(bytes));
    auto table = readTable(*source, packageStart);
    return PackageReader(std::move(source), std::move(table));
}

std::uint64_t PackageReader::packageStart() const {
    return table_->packageStart;
}
const std::array<std::uint8_t, 8>& PackageReader::tableHeader() const {
    return table_->header;
}
const SplashRef& PackageReader::splash() const {
    return table_->splash;
}
const std::vector<ItemInfo>& PackageReader::items() const {
    return table_->items;
}
const Bytes& PackageReader::hostRecord() const {
    return table_->hostRecord;
}
std::uint32_t PackageReader::trailerValue() const {
    return table_->trailerValue;
}
std::uint32_t PackageReader::tableLength() const {
    return table_->tableLength;
}

// An exact match wins; otherwise the first item whose name matches ignoring ASCII case, in table
// order.
const ItemInfo* PackageReader::find(std::string_view name) const {
    for (const ItemInfo& item : table_->items)
        if (item.name == name)
            return &item;
    for (const ItemInfo& item : table_->items)
        if (asciiEqualNoCase(item.name, name))
            return &item;
    return nullptr;
}

// Returns the bytes as stored, without decompression; the range was checked against the items' end
// in checkLayout and is checked again by the reader.
Bytes PackageReader::readStored(const ItemInfo& item) const {
    Bytes bytes(item.storedSize);
    source_->reader()(item.filePosition, item.storedSize, bytes.data());
    return bytes;
}

// Script and Image items come back as stored; Report and PlugIn items are inflated to exactly
// their unpacked size.
Bytes PackageReader::read(const ItemInfo& item) const {
    Bytes stored = readStored(item);
    if (!isCompressedKind(item.kind))
        return stored;
    return inflateExact(stored.data(), stored.size(), item.unpackedSize,
                        "item \"" + item.name + "\"");
}

// The name is looked up with find's fallback to ignoring case; an unknown name throws instead of
// returning empty bytes.
Bytes PackageReader::read(std::string_view name) const {
    const ItemInfo* item = find(name);
    if (!item)
        fail("the package holds no item \"" + std::string(name) + "\"");
    return read(*item);
}

} // namespace kx::package
