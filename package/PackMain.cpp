// kxpack: appends a publication package to the launcher.
//
//   kxpack --launcher FILE --manifest FILE --output FILE
//          [--splash NAME] [--host-record FILE]
//
// The manifest lists one item per line, in package order, as three fields
// separated by tabs: the item name, its kind (script, image, report, plugin or
// the kind number 1, 3, 13, 16) and the file that holds it (relative to the
// manifest's folder). Blank lines and lines starting with "#" are skipped.
// The host record file holds the whole record (16-bit length and its bytes).
#include "package/PackageFile.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

using kx::package::Bytes;
using kx::package::ItemKind;
using kx::package::PackageError;

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PackageError("cannot open " + path);
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad())
        throw PackageError("cannot read " + path);
    const std::string s = data.str();
    return Bytes(s.begin(), s.end());
}

ItemKind parseKind(const std::string& text, const std::string& where) {
    static const std::map<std::string, ItemKind> kinds = {
        {"script", ItemKind::Script}, {"1", ItemKind::Script},      {"image", ItemKind::Image},
        {"3", ItemKind::Image},       {"report", ItemKind::Report}, {"13", ItemKind::Report},
        {"plugin", ItemKind::PlugIn}, {"16", ItemKind::PlugIn}};
    const auto it = kinds.find(text);
    if (it == kinds.end())
        throw PackageError(where + ": unknown item kind \"" + text + "\"");
    return it->second;
}

int usage() {
    std::cerr << "usage: kxpack --launcher FILE --manifest FILE --output FILE "
                 "[--splash NAME] [--host-record FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h")
            return usage();
        if (a.rfind("--", 0) != 0 || i + 1 >= argc)
            return usage();
        opt[a.substr(2)] = argv[++i];
    }
    for (const auto& [key, value] : opt)
        if (key != "launcher" && key != "manifest" && key != "output" && key != "splash" &&
            key != "host-record")
            return usage();
    if (!opt.count("launcher") || !opt.count("manifest") || !opt.count("output"))
        return usage();

    try {
        kx::package::PackageWriter writer;
        const std::string manifest = opt["manifest"];
        const auto slash = manifest.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : manifest.substr(0, slash + 1);
        std::ifstream in(manifest);
        if (!in)
            throw PackageError("cannot open " + manifest);
        std::map<std::string, ItemKind> kindOf;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == '#')
                continue;
            const std::string where = manifest + ":" + std::to_string(number);
            const auto t1 = line.find('\t');
            const auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
            if (t2 == std::string::npos || line.find('\t', t2 + 1) != std::string::npos)
                throw PackageError(where + ": expected name, kind and file separated by tabs");
            const std::string name = line.substr(0, t1);
            const ItemKind kind = parseKind(line.substr(t1 + 1, t2 - t1 - 1), where);
            std::string file = line.substr(t2 + 1);
            if (!file.empty() && file[0] != '/')
                file = folder + file;
            try {
                writer.addItem(name, kind, readFile(file));
            } catch (const PackageError& e) {
                throw PackageError(where + ": " + e.what());
            }
            kindOf[name] = kind;
        }
        if (opt.count("splash")) {
            const auto it = kindOf.find(opt["splash"]);
            if (it == kindOf.end())
                throw PackageError("the splash item \"" + opt["splash"] +
                                   "\" is not in the manifest");
            writer.setSplash(it->first, it->second);
        }
        if (opt.count("host-record"))
            writer.setHostRecord(readFile(opt["host-record"]));
        kx::package::writePackagedLauncher(writer, opt["launcher"], opt["output"]);
    } catch (const PackageError& e) {
        std::cerr << "kxpack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
