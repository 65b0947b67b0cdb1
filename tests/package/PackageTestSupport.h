// Builders for package tests: PNG pictures, a tiny ELF image, and a package
// frame around raw table bytes so that damaged tables can be made on purpose.
#pragma once

#include "package/PackageFormat.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kx::package::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void put64(Bytes& b, std::uint64_t v) {
    put32(b, std::uint32_t(v));
    put32(b, std::uint32_t(v >> 32));
}

inline Bytes zcompress(const Bytes& in, int level = Z_BEST_COMPRESSION) {
    uLongf n = compressBound(uLong(in.size()));
    Bytes out(n);
    compress2(out.data(), &n, in.data(), uLong(in.size()), level);
    out.resize(n);
    return out;
}

// An 8-bit RGBA PNG of the given size.
inline Bytes makePng(std::uint32_t width, std::uint32_t height) {
    auto chunk = [](Bytes& out, const char* type, const Bytes& data) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(std::uint8_t(data.size() >> s));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        const uLong crc = crc32(0, body.data(), uInt(body.size()));
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(std::uint8_t(crc >> s));
    };
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    for (std::uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back(std::uint8_t(v >> s));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < width * 4; ++x)
            raw.push_back(std::uint8_t(x * 7 + y));
    }
    chunk(png, "IDAT", zcompress(raw));
    chunk(png, "IEND", {});
    return png;
}

// A 64-bit ELF file: header, 16 bytes of section data, and a section header
// table with a null section and one holding that data. Its image is the whole file.
inline Bytes makeTinyElf() {
    Bytes elf = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(elf, 2);          // ET_EXEC
    put16(elf, 62);         // x86-64
    put32(elf, 1);          // version
    put64(elf, 0);          // entry
    put64(elf, 0);          // phoff
    put64(elf, 80);         // shoff
    put32(elf, 0);          // flags
    put16(elf, 64);         // ehsize
    put16(elf, 56);         // phentsize
    put16(elf, 0);          // phnum
    put16(elf, 64);         // shentsize
    put16(elf, 2);          // shnum
    put16(elf, 0);          // shstrndx
    elf.resize(80, 0xAB);   // section data
    elf.resize(80 + 64, 0); // null section
    put32(elf, 0);          // name
    put32(elf, 1);          // SHT_PROGBITS
    put64(elf, 0);          // flags
    put64(elf, 0);          // addr
    put64(elf, 64);         // offset
    put64(elf, 16);         // size
    elf.resize(80 + 128, 0);
    return elf;
}

// One record of a file table as it is written.
struct RawItem {
    std::string name; // Windows-1252 bytes
    std::uint8_t kind = 1;
    std::uint32_t unpacked = 0, offset = 0, stored = 0, width = 0, height = 0;
    std::uint8_t flag = 1;
};

inline void putName(Bytes& t, const std::string& name) {
    put16(t, std::uint32_t(name.size()));
    t.insert(t.end(), name.begin(), name.end());
}

inline Bytes encodeTable(const std::string& splash, std::uint8_t splashKind,
                         const std::vector<RawItem>& items) {
    Bytes t(kDefaultTableHeader.begin(), kDefaultTableHeader.end());
    putName(t, splash);
    t.push_back(splashKind);
    for (const RawItem& i : items) {
        putName(t, i.name);
        t.push_back(i.kind);
        put32(t, i.unpacked);
        put32(t, i.offset);
        put32(t, i.stored);
        if (i.kind == 3) {
            put32(t, i.width);
            put32(t, i.height);
            t.push_back(i.flag);
        }
    }
    return t;
}

// A bare package (it starts at byte 0): the item bytes, the table length,
// the compressed table and the trailer pointing at the table length.
inline Bytes frame(const Bytes& body, const Bytes& table) {
    Bytes p = body;
    put32(p, std::uint32_t(table.size()));
    const Bytes z = zcompress(table);
    p.insert(p.end(), z.begin(), z.end());
    put32(p, kOffsetBase + std::uint32_t(body.size()));
    p.insert(p.end(), kTrailerMarker.begin(), kTrailerMarker.end());
    return p;
}

} // namespace kx::package::test
