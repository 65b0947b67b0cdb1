// The package writer and reader together, the packer program, and the
// reader's refusal of damaged and hostile packages.
#include "package/PackageFile.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"
#include "platform/io/FileError.h"
#include "platform/io/FileSeam.h"
#include "tests/package/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kx::package;
using namespace kx::package::test;

namespace {

// Plug-in item name written as a full Windows path with backslashes. Both the sample contents and
// the truncation test use it, so the plug-in record carries a long name.
const std::string kPlugInName = "C:\\Program Files\\Kestrom 5\\PlugIns\\KestromVarnel\\"
                                "KestromVarnel.kxr";

// Seeded with a fixed value, the generator gives the same bytes on every run. Each byte is the low
// 8 bits of one generator output, so the sample library and the failures stay reproducible.
Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b)
        x = std::uint8_t(gen());
    return b;
}

// A 2-byte little-endian length of 49 followed by the 49 bytes 0xC0 to 0xF0, making 51 bytes in
// all. That total is the gap after the plug-in that the round-trip and damage tests expect.
Bytes hostRecord() {
    Bytes r;
    put16(r, 49);
    for (int i = 0; i < 49; ++i)
        r.push_back(std::uint8_t(0xC0 + i));
    return r;
}

Bytes fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The top byte is widened before shifting because a uint8_t promotes to int. Shifting a value of
// 0x80 or more left by 24 would then push a bit into the sign bit of int.
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// One item to pack: its UTF-8 name, its kind and its unpacked bytes, as given to the writer and
// expected back from the reader.
struct Content {
    std::string name;
    ItemKind kind;
    Bytes bytes;
};

// All four kinds, with the plug-in in the middle so that the host record
// stands between two items.
std::vector<Content> sampleContents() {
    // The report repeats an 11-byte phrase 4000 times after its three-letter tag, so it compresses
    // well.
    Bytes report = {'V', 'R', 'N'};
    for (int i = 0; i < 4000; ++i)
        report.push_back(std::uint8_t("band field "[i % 11]));
    // The library starts with the ELF magic, then 20000 random bytes that barely compress, then
    // zero padding up to 60000 bytes.
    Bytes library = {0x7F, 'E', 'L', 'F'};
    const Bytes noise = randomBytes(20000, 7);
    library.insert(library.end(), noise.begin(), noise.end());
    library.resize(60000, 0);
    const std::string script = "PubName=Demo\r\nScript=.a\xB6GotoPage \"1\"\r\n";
    // The second name has non-ASCII UTF-8 characters that Windows-1252 can hold. The round-trip
    // test later finds its Windows-1252 form inside the unpacked table.
    return {
        {"/authoring/Penwick/images/Splash-Final.png", ItemKind::Image, makePng(75, 37)},
        {"/authoring/Penwick/images/caf\xC3\xA9 \xE2\x82\xAC.png", ItemKind::Image, makePng(5, 5)},
        {kPlugInName, ItemKind::PlugIn, library},
        {"/authoring/Penwick/images/LOGO.png", ItemKind::Image, makePng(75, 8)},
        {"/authoring/Penwick/PenwickDEMO.dbr", ItemKind::Report, report},
        {"RUNTIME.PUB", ItemKind::Script, Bytes(script.begin(), script.end())},
    };
}

// The first content becomes the splash. Setting the host record is accepted here only because the
// contents include a plug-in; the writer refuses a host record in a package without one.
PackageWriter sampleWriter(const std::vector<Content>& contents) {
    PackageWriter w;
    for (const Content& c : contents)
        w.addItem(c.name, c.kind, c.bytes);
    w.setSplash(contents[0].name, ItemKind::Image);
    w.setHostRecord(hostRecord());
    return w;
}

// Each test gets a fresh directory from mkdtemp holding the tiny ELF as its launcher. TearDown
// deletes the whole directory, including any outputs.
class PackageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kx-package-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        launcher = dir / "launcher";
        writeFile(launcher, makeTinyElf());
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, launcher;
};

TEST_F(PackageFileTest, RoundTripKeepsEveryItemAndTheLayout) {
    const auto contents = sampleContents();
    const fs::path out = dir / "PenwickDemo";
    writePackagedLauncher(sampleWriter(contents), launcher, out);
    const Bytes file = fileBytes(out);
    const Bytes elf = makeTinyElf();
    // Compares the first elf.size() bytes of the output with the launcher, so the package was
    // appended without touching the image.
    ASSERT_TRUE(std::equal(elf.begin(), elf.end(), file.begin())); // launcher unchanged

    const PackageReader pkg = PackageReader::open(out);
    EXPECT_EQ(pkg.packageStart(), elf.size());
    EXPECT_EQ(pkg.splash().name, contents[0].name);
    EXPECT_EQ(pkg.splash().kind, ItemKind::Image);
    EXPECT_EQ(pkg.tableHeader(), kDefaultTableHeader);
    EXPECT_EQ(pkg.hostRecord(), hostRecord());
    ASSERT_EQ(pkg.items().size(), contents.size());

    // The table starts with the 8-byte table header, then the splash name with a 2-byte length,
    // then a 1-byte kind. The splash name is 42 ASCII bytes, giving 8 + 2 + 42 + 1 = 53.
    std::size_t expectedTable = 8 + 2 + contents[0].name.size() + 1;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const ItemInfo& item = pkg.items()[i];
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.name, contents[i].name);
        EXPECT_EQ(item.kind, contents[i].kind);
        EXPECT_EQ(pkg.read(item), contents[i].bytes);
        const Bytes stored = pkg.readStored(item);
        // Compressed kinds keep their original size in unpackedSize and store a zlib stream whose
        // first two bytes are 0x78 0xDA. Other kinds record 0 and store the bytes unchanged.
        if (isCompressedKind(item.kind)) {
            EXPECT_EQ(item.unpackedSize, contents[i].bytes.size());
            ASSERT_GE(stored.size(), 2u);
            EXPECT_EQ(stored[0], 0x78);
            EXPECT_EQ(stored[1], 0xDA);
        } else {
            EXPECT_EQ(item.unpackedSize, 0u);
            EXPECT_EQ(stored, contents[i].bytes);
        }
        if (item.kind == ItemKind::Image) {
            EXPECT_EQ(item.flag, 1);
        }
        // Offsets: base plus position in the package; contiguous except the
        // host record after the plug-in.
        EXPECT_EQ(item.filePosition, elf.size() + (item.offset - kOffsetBase));
        if (i == 0) {
            EXPECT_EQ(item.offset, kOffsetBase);
        }
        if (i + 1 < contents.size()) {
            // The 51 bytes between the plug-in and the next item are the host record. Every other
            // item starts right where the previous one ends.
            const std::uint32_t gap = item.kind == ItemKind::PlugIn ? 51 : 0;
            EXPECT_EQ(item.offset + item.storedSize + gap, pkg.items()[i + 1].offset);
        }
        // Each record has a 2-byte name length, the Windows-1252 name, a 1-byte kind and three
        // 32-bit fields (unpacked, offset, stored). Images add width, height and flag for 9 more
        // bytes. For the 34-byte LOGO path that is 2 + 34 + 1 + 12 + 9 = 58.
        expectedTable += 2 + utf8ToWindows1252(item.name).size() + 1 + 12 +
                         (item.kind == ItemKind::Image ? 9 : 0);
    }
    // Width and height come from each PNG's header: 75 by 37 for the splash and 75 by 8 for the
    // fourth item.
    EXPECT_EQ(pkg.items()[0].width, 75u);
    EXPECT_EQ(pkg.items()[0].height, 37u);
    EXPECT_EQ(pkg.items()[3].height, 8u);

    // The table walk used exactly the table length, and the trailer points at
    // the length field that follows the last item.
    EXPECT_EQ(pkg.tableLength(), expectedTable);
    const ItemInfo& last = pkg.items().back();
    EXPECT_EQ(pkg.trailerValue(), last.offset + last.storedSize);
    // Turns the trailer's package offset into an index in the whole file. At that index sit the
    // 4-byte table length and then the compressed table.
    const std::size_t lengthPos = elf.size() + pkg.trailerValue() - kOffsetBase;
    EXPECT_EQ(le32(&file[lengthPos]), expectedTable);
    EXPECT_EQ(file[lengthPos + 4], 0x78);
    EXPECT_EQ(file[lengthPos + 5], 0xDA);
    // The last 11 bytes are the 4-byte trailer value followed by the trailer marker.
    EXPECT_EQ(le32(&file[file.size() - 11]), pkg.trailerValue());

    // The compressed table fills the room up to the trailer and unpacks to
    // exactly the table length; names in it are Windows-1252.
    Bytes table(expectedTable + 1);
    uLongf tableSize = uLongf(table.size());
    // The compressed table is everything between the length field and the trailer: from lengthPos
    // + 4 up to 11 bytes before the end.
    ASSERT_EQ(uncompress(table.data(), &tableSize, &file[lengthPos + 4],
                         uLong(file.size() - 11 - lengthPos - 4)),
              Z_OK);
    EXPECT_EQ(tableSize, expectedTable);
    const std::string text = "/authoring/Penwick/images/caf\xE9 \x80.png";
    const Bytes ansi(text.begin(), text.end());
    EXPECT_NE(std::search(table.begin(), table.end(), ansi.begin(), ansi.end()), table.end());
    // Lookup ignores case but matches whole names. "runtime.pub" finds RUNTIME.PUB, and the prefix
    // "RUNTIME" finds nothing.
    EXPECT_EQ(pkg.find("runtime.pub"), &pkg.items().back());
    EXPECT_EQ(pkg.find("RUNTIME"), nullptr);
    EXPECT_THROW(pkg.read("missing.png"), PackageError);
}

TEST_F(PackageFileTest, RealLauncherFindsItsPackageAndStillRuns) {
    const auto contents = sampleContents();
    const fs::path out = dir / "PenwickDemo";
    // KX_LAUNCHER names a real launcher binary rather than the tiny ELF, so the reader must find
    // the package after a real image.
    writePackagedLauncher(sampleWriter(contents), KX_LAUNCHER, out);
    const PackageReader pkg = PackageReader::open(out);
    EXPECT_EQ(pkg.packageStart(), fs::file_size(KX_LAUNCHER));
    EXPECT_EQ(pkg.read("RUNTIME.PUB"), contents.back().bytes);
    // The program loader ignores the appended bytes: with no player anywhere
    // the packaged launcher runs, says so and ends with 0.
    const std::string cmd = "cd '" + dir.string() + "' && env -i PATH=/nonexistent HOME='" +
                            dir.string() + "' QT_QPA_PLATFORM=offscreen '" + out.string() +
                            "' 2>'" + (dir / "err.txt").string() + "'";
    // std::system returns 0 only when the shell, and so the launcher, exits with status 0.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream err(dir / "err.txt");
    std::string line;
    std::getline(err, line);
    EXPECT_EQ(line, "PenwickDemo: This application requires KXPlay5.exe");
}

TEST_F(PackageFileTest, PackerProgramBuildsFromAManifest) {
    const auto contents = sampleContents();
    std::ofstream manifest(dir / "items.txt");
    manifest << "# name, kind, file\n";
    // Indexed by the numeric ItemKind: script is 1, image 3, report 13 and plugin 16. The raw
    // records in the damage test use the same numbers.
    const char* kinds[] = {"", "script", "", "image", "",       "", "", "",      "",
                           "", "",       "", "",      "report", "", "", "plugin"};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        writeFile(dir / ("item" + std::to_string(i)), contents[i].bytes);
        manifest << contents[i].name << "\t" << kinds[int(contents[i].kind)] << "\titem" << i
                 << "\n";
    }
    manifest.close();
    writeFile(dir / "host.bin", hostRecord());
    const std::string base = std::string(KX_PACKER) + " --launcher '" + launcher.string() +
                             "' --manifest '" + (dir / "items.txt").string() + "' --output '" +
                             (dir / "out").string() + "'";
    // The full build with splash and host record must succeed before any refusal is tried.
    ASSERT_EQ(std::system((base + " --splash '" + contents[0].name + "' --host-record '" +
                           (dir / "host.bin").string() + "'")
                              .c_str()),
              0);
    const PackageReader pkg = PackageReader::open(dir / "out");
    ASSERT_EQ(pkg.items().size(), contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i)
        EXPECT_EQ(pkg.read(contents[i].name), contents[i].bytes);
    EXPECT_EQ(pkg.hostRecord(), hostRecord());
    // The packed output must be executable, since it is the launcher itself.
    EXPECT_NE(access((dir / "out").c_str(), X_OK), -1);

    // Refusals leave no output behind: no host record although there is a
    // plug-in is fine, a splash that is no item is not.
    fs::remove(dir / "out");
    EXPECT_NE(std::system((base + " --splash nothing.png 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "out"));
    // A launcher that already carries a package is refused.
    EXPECT_EQ(std::system((base).c_str()), 0);
    // The output just written is now used as the launcher. Because it already ends in a package,
    // the packer must refuse and create no out2.
    const std::string again = std::string(KX_PACKER) + " --launcher '" + (dir / "out").string() +
                              "' --manifest '" + (dir / "items.txt").string() + "' --output '" +
                              (dir / "out2").string() + "' 2>/dev/null";
    EXPECT_NE(std::system(again.c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "out2"));
}

// A seam that fails at one chosen step.
class FailingSeam : public kx::io::FileSeam {
public:
    explicit FailingSeam(std::string step) : step_(std::move(step)) {}
    void syncFile(const QString& path) override {
        failAt("syncFile");
        FileSeam::syncFile(path);
    }
    void rename(const QString& from, const QString& to) override {
        failAt("rename");
        FileSeam::rename(from, to);
    }
    void syncFolder(const QString& folder) override {
        failAt("syncFolder");
        FileSeam::syncFolder(folder);
    }

private:
    void failAt(const char* step) {
        if (step_ == step)
            throw kx::io::FileError(QStringLiteral("injected failure"));
    }
    std::string step_;
};

TEST_F(PackageFileTest, FailedWriteLeavesTheOldOutputOrTheNewOneWhole) {
    const auto contents = sampleContents();
    const fs::path out = dir / "PenwickDemo";
    writeFile(out, Bytes{'o', 'l', 'd'});
    const Bytes old = fileBytes(out);
    struct Case {
        const char* step;
        bool replaced; // the rename happened before the failure
    };
    // Failing at syncFile or rename leaves the old output in place. Failing at syncFolder comes
    // after the rename, so the new output is already complete. writePackagedLauncher reports all
    // three as PackageError.
    for (const Case c :
         {Case{"syncFile", false}, Case{"rename", false}, Case{"syncFolder", true}}) {
        SCOPED_TRACE(c.step);
        FailingSeam seam(c.step);
        kx::io::FileSeam::set(&seam);
        EXPECT_THROW(writePackagedLauncher(sampleWriter(contents), launcher, out), PackageError);
        // The seam is global and points at a loop-local object, so it is cleared before the object
        // goes out of scope.
        kx::io::FileSeam::set(nullptr);
        if (c.replaced) {
            EXPECT_EQ(PackageReader::open(out).items().size(), contents.size());
        } else {
            EXPECT_EQ(fileBytes(out), old);
        }
        // Nothing staged is left beside the output.
        std::size_t files = 0;
        // Counts every entry other than the output and the launcher, so any staging file left
        // behind by a failed write makes the count non-zero.
        for (const auto& entry : fs::directory_iterator(dir))
            files += entry.path() != out && entry.path() != launcher;
        EXPECT_EQ(files, 0u);
        // Puts the old bytes back, because the syncFolder case replaced them and each case must
        // start from the same file.
        writeFile(out, old);
    }
}

TEST(PackageWriterTest, RefusesInputsItCannotWrite) {
    struct Case {
        const char* label;
        std::function<void(PackageWriter&)> act;
    };
    // Each case runs on a fresh writer. The throw may come from any call in its lambda; build is
    // called only where the refusal needs the whole package.
    const Case cases[] = {
        {"name outside Windows-1252",
         [](PackageWriter& w) { w.addItem("\xE4\xB8\xAD.png", ItemKind::Image, makePng(1, 1)); }},
        {"invalid UTF-8", [](PackageWriter& w) { w.addItem("a\xC3", ItemKind::Script, {}); }},
        {"empty name", [](PackageWriter& w) { w.addItem("", ItemKind::Script, {}); }},
        {"image that is no PNG",
         [](PackageWriter& w) { w.addItem("a.png", ItemKind::Image, Bytes(100, 1)); }},
        {"name twice",
         [](PackageWriter& w) {
             w.addItem("a", ItemKind::Script, {});
             w.addItem("a", ItemKind::Report, {});
         }},
        {"host record length that does not match",
         [](PackageWriter& w) {
             // The length prefix claims 3 bytes, but only 2 follow.
             w.setHostRecord(Bytes{3, 0, 1, 2});
         }},
        {"host record without a plug-in",
         [](PackageWriter& w) {
             w.addItem("a", ItemKind::Script, {1});
             w.setHostRecord(hostRecord());
             w.build();
         }},
        {"splash that is no item",
         [](PackageWriter& w) {
             w.addItem("a", ItemKind::Script, {1});
             w.setSplash("b", ItemKind::Image);
             w.build();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PackageWriter w;
        EXPECT_THROW(c.act(w), PackageError);
    }
}

// --- bad input ---------------------------------------------------------

void expectRefused(const Bytes& bytes, std::optional<std::uint64_t> start,
                   const std::string& fragment) {
    // Every item is read because some damage only shows when a stream is inflated. The refusal
    // passes only if its message contains the fragment.
    try {
        const PackageReader pkg = PackageReader::fromBytes(bytes, start);
        for (const ItemInfo& item : pkg.items())
            pkg.read(item);
        ADD_FAILURE() << "accepted; expected a message with \"" << fragment << "\"";
    } catch (const PackageError& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

// Every prefix of launcher plus package, from 0 bytes up to one byte short, is refused. So is
// every prefix past the image, read as a bare package at offset 0.
TEST(PackageReaderTest, RefusesEveryTruncation) {
    const auto contents = sampleContents();
    PackageWriter w;
    w.addItem("RUNTIME.PUB", ItemKind::Script, contents.back().bytes);
    w.addItem(kPlugInName, ItemKind::PlugIn, Bytes(300, 'p'));
    w.addItem("r.dbr", ItemKind::Report, Bytes(200, 'r'));
    w.setHostRecord(hostRecord());
    Bytes file = makeTinyElf();
    const std::size_t imageSize = file.size();
    const Bytes package = w.build();
    file.insert(file.end(), package.begin(), package.end());
    ASSERT_NO_THROW(PackageReader::fromBytes(file));
    ASSERT_NO_THROW(PackageReader::fromBytes(package, 0));
    for (std::size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        // Keeps the first n bytes, so n = 0 tests an empty file.
        const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(PackageReader::fromBytes(cut), PackageError);
        if (n >= imageSize) {
            EXPECT_THROW(PackageReader::fromBytes(Bytes(cut.begin() + imageSize, cut.end()), 0),
                         PackageError);
        }
    }
}

// The message may list alternatives separated by '|'. A refusal matches if it contains any one of
// them.
struct DamageCase {
    const char* label;
    std::function<Bytes()> make;
    const char* message;
};

TEST(PackageReaderTest, RefusesDamagedAndHostilePackages) {
    const Bytes script = {'a', '\r', '\n'};
    const Bytes plugin = zcompress(Bytes(1000, 'p'));
    const Bytes report = zcompress(Bytes(500, 'r'));
    const std::uint32_t s = std::uint32_t(script.size()), p = std::uint32_t(plugin.size()),
                        r = std::uint32_t(report.size());
    // The body lays out a 3-byte uncompressed script, the compressed plug-in, the 51-byte host
    // record and the compressed report. That gives the offsets b, b + s, and b + s + p + 51.
    Bytes body = script;
    body.insert(body.end(), plugin.begin(), plugin.end());
    const Bytes host = hostRecord();
    body.insert(body.end(), host.begin(), host.end());
    body.insert(body.end(), report.begin(), report.end());
    const std::uint32_t b = kOffsetBase;
    const std::vector<RawItem> good = {
        {"RUNTIME.PUB", 1, 0, b, s},
        {"plug", 16, 1000, b + s, p},
        {"r.dbr", 13, 500, b + s + p + 51, r},
    };
    // The unchanged frame is accepted, so each case below differs from a readable package by one
    // change.
    ASSERT_NO_THROW(PackageReader::fromBytes(frame(body, encodeTable("", 3, good)), 0));

    // The inner lambda copies change, good and body, so each case can be built later inside the
    // loop.
    auto with = [&](std::function<void(std::vector<RawItem>&)> change) {
        return [=] {
            auto items = good;
            change(items);
            return frame(body, encodeTable("", 3, items));
        };
    };
    auto patched = [&](std::function<void(Bytes&)> change) {
        return [=] {
            Bytes bytes = frame(body, encodeTable("", 3, good));
            change(bytes);
            return bytes;
        };
    };
    // A bare package starts at byte 0, so the table length field sits right after the body.
    const std::size_t lengthPos = body.size();

    // The trailer value is the 4 bytes at end-11 to end-8; setting its third byte to 0x7F sends it
    // far past the end. lengthPos + 2 = 0x10 makes the small length over a million, beyond any
    // plausible ratio. lengthPos + 3 = 0x08 sets it to at least 0x08000000 (128 MiB). lengthPos +
    // 8 lies inside the compressed table, which starts at lengthPos + 4. Offsets of 5, one byte
    // too early or one byte into the host gap break ordering, and dropping the last item leaves
    // unclaimed bytes before the table.
    const DamageCase cases[] = {
        {"wrong marker", patched([](Bytes& x) { x.back() ^= 1; }), "wrong trailer marker"},
        {"trailer points before the package",
         patched([](Bytes& x) { std::fill(x.end() - 11, x.end() - 8, 0); }),
         "lies outside the package"},
        {"trailer points past the end", patched([](Bytes& x) { x[x.size() - 9] = 0x7F; }),
         "lies outside the package"},
        {"table length too large", patched([=](Bytes& x) { x[lengthPos] += 1; }),
         "less than its recorded size"},
        {"table length too small", patched([=](Bytes& x) { x[lengthPos] -= 1; }),
         "more than its recorded size"},
        {"table length beyond any compression ratio",
         patched([=](Bytes& x) { x[lengthPos + 2] = 0x10; }), "impossible"},
        {"table length over the table limit", patched([=](Bytes& x) { x[lengthPos + 3] = 0x08; }),
         "larger than"},
        {"compressed table damaged", patched([=](Bytes& x) { x[lengthPos + 8] ^= 0x55; }),
         "the file table"},
        {"table that stops inside a record",
         [=] {
             Bytes t = encodeTable("", 3, good);
             // Drops the last 3 bytes of the final record, cutting it short.
             t.resize(t.size() - 3);
             return frame(body, t);
         },
         "does not end where its length says"},
        {"table with bytes after the last record",
         [=] {
             Bytes t = encodeTable("", 3, good);
             // Appends the start of a record, a 1-byte name "x", with nothing after it.
             t.insert(t.end(), {1, 0, 'x'});
             return frame(body, t);
         },
         "does not end where its length says"},
        {"name length past the table end",
         [=] {
             Bytes t = encodeTable("", 3, good);
             // A name length of 0xFFFF reaches past the table's end.
             t.insert(t.end(), {0xFF, 0xFF, 'x'});
             return frame(body, t);
         },
         "does not end where its length says"},
        {"stored size past the end", with([](auto& i) { i[2].stored = 0x7FFFFFF0; }),
         "runs past the end of the items"},
        {"offset past the end", with([](auto& i) { i[2].offset = 0xFFFFFF00; }), "has offset"},
        {"offset before the base", with([](auto& i) { i[0].offset = 5; }), "has offset"},
        {"overlapping items", with([](auto& i) { i[1].offset -= 1; }), "has offset"},
        {"gap that is no host record", with([](auto& i) { i[2].offset += 1; }),
         "runs past|has offset"},
        {"unknown kind", with([](auto& i) { i[0].kind = 7; }), "unknown item kind 7"},
        {"name listed twice", with([](auto& i) { i[2].name = "plug"; }), "twice"},
        {"items that end before the table", with([](auto& i) { i.pop_back(); }),
         "but the file table starts at"},
        {"unpacked size beyond any compression ratio",
         with([](auto& i) { i[1].unpacked = 0xF0000000; }), "impossible"},
        {"stream that gives more than recorded (bomb)", with([](auto& i) { i[1].unpacked = 10; }),
         "more than its recorded size"},
        {"stream that gives less than recorded", with([](auto& i) { i[1].unpacked = 1001; }),
         "less than its recorded size"},
        {"damaged item stream",
         [=] {
             Bytes x = frame(body, encodeTable("", 3, good));
             // The plug-in's compressed stream starts at s; s + 4 lies past its 2-byte zlib
             // header. The refusal must name the damaged item.
             x[s + 4] ^= 0xFF;
             return x;
         },
         "plug"},
        {"splash that is no item", [=] { return frame(body, encodeTable("nothing.png", 3, good)); },
         "splash"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes bytes = c.make();
        try {
            const PackageReader pkg = PackageReader::fromBytes(bytes, 0);
            for (const ItemInfo& item : pkg.items())
                pkg.read(item);
            ADD_FAILURE() << "accepted";
        } catch (const PackageError& e) {
            const std::string what = e.what(), want = c.message;
            bool found = false;
            // Splits want at each '|'. For "runs past|has offset" it tries "runs past", then the
            // rest after the bar; the last substr takes everything left, because bar - at is huge
            // when bar is npos.
            for (std::size_t at = 0, bar; !found; at = bar + 1) {
                bar = want.find('|', at);
                found = what.find(want.substr(at, bar - at)) != std::string::npos;
                if (bar == std::string::npos)
                    break;
            }
            EXPECT_TRUE(found) << what;
        }
    }
}

TEST(PackageReaderTest, RefusesALargeBombPastItsRecordedSize) {
    // 16 MiB of zeros recorded as 64 KiB: refused once one byte too many appears.
    const Bytes bomb = zcompress(Bytes(16u << 20, 0));
    const std::vector<RawItem> items = {
        {"r.dbr", 13, 65536, kOffsetBase, std::uint32_t(bomb.size())}};
    // Opening only reads the table, so the refusal has to come from read inflating the item and
    // stopping once it goes past 65536 bytes.
    const PackageReader pkg = PackageReader::fromBytes(frame(bomb, encodeTable("", 3, items)), 0);
    try {
        pkg.read("r.dbr");
        ADD_FAILURE() << "accepted";
    } catch (const PackageError& e) {
        EXPECT_NE(std::string(e.what()).find("more than its recorded size"), std::string::npos);
    }
}

TEST(PackageReaderTest, RefusesFilesWithoutAPackage) {
    const Bytes elf = makeTinyElf();
    struct Case {
        const char* label;
        Bytes bytes;
        const char* message;
    };
    Bytes damagedElf = elf;
    damagedElf[40] = 0xF0; // section header table far past the end
    const Case cases[] = {
        {"launcher without package", elf, "no package"},
        {"not an ELF file", Bytes(500, 'x'), "no ELF header"},
        {"ELF header pointing past the file", damagedElf, "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No start is given, so the reader must find the package after the ELF image and refuse
        // when there is none.
        expectRefused(c.bytes, std::nullopt, c.message);
    }
    // A path that does not exist and a directory are both refused with PackageError rather than
    // another exception.
    EXPECT_THROW(PackageReader::open("/nonexistent/PenwickDemo"), PackageError);
    EXPECT_THROW(PackageReader::open("/tmp"), PackageError);
}

} // namespace
