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
#include "generated/ProjectVersion.h"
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

// Loads the whole file into memory; open and read failures become PackageError, which the manifest
// loop below prefixes with "manifest:line".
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

// Accepts either the lowercase kind name or its decimal kind number; matching is case-sensitive,
// so "Script" or "01" is rejected, with where as the "manifest:line" prefix.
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

const char kUsage[] =
    "Usage: kxpack --launcher FILE --manifest FILE --output FILE [--splash NAME]\n"
    "              [--host-record FILE]\n"
    "Appends the publication package of the items listed in the manifest to the\n"
    "launcher and writes the result to the output file.\n"
    "\n"
    "  --launcher FILE     the launcher program, without a package\n"
    "  --manifest FILE     one item a line: name, kind (script, image, report,\n"
    "                      plugin) and file, separated by tabs\n"
    "  --output FILE       the packaged launcher to write\n"
    "  --splash NAME       the item shown while the publication loads\n"
    "  --host-record FILE  the host record written after the plug-in item\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n";

// A command-line error: one line naming it, and where help is.
int usageError(const std::string& reason) {
    // Exit code 2 marks a command-line error, apart from 1 for a package error and 0 for success,
    // help or version.
    std::cerr << "kxpack: " << reason << "\nTry 'kxpack --help' for more information.\n";
    return 2;
}

} // namespace

// Options are parsed in one pass and the manifest in another; help or version ends the run at
// once, wherever it appears among the arguments.
int main(int argc, char** argv) {
    std::map<std::string, std::string> opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "kxpack (" KX_PROJECT_NAME ") " KX_PROJECT_VERSION "\n";
            return 0;
        }
        // A word without a leading "--" gets an empty key, which fails the check below: "-x" is
        // reported as an unrecognized option and a bare word as an unexpected argument.
        const std::string key = a.rfind("--", 0) == 0 ? a.substr(2) : std::string();
        if (key != "launcher" && key != "manifest" && key != "output" && key != "splash" &&
            key != "host-record")
            return usageError(a.rfind("-", 0) == 0 ? "unrecognized option '" + a + "'"
                                                   : "unexpected argument '" + a + "'");
        if (i + 1 >= argc)
            return usageError("option '" + a + "' requires a value");
        // The next argument is always taken as the value, even if it starts with "--"; giving an
        // option twice keeps the last value.
        opt[key] = argv[++i];
    }
    for (const char* required : {"launcher", "manifest", "output"})
        if (!opt.count(required))
            return usageError(std::string("missing option '--") + required + "'");

    try {
        kx::package::PackageWriter writer;
        const std::string manifest = opt["manifest"];
        // The folder keeps its trailing slash, so manifest "pub/list.txt" with file "a.png"
        // resolves to "pub/a.png"; with no slash the folder is empty and files resolve from the
        // current directory.
        const auto slash = manifest.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : manifest.substr(0, slash + 1);
        std::ifstream in(manifest);
        if (!in)
            throw PackageError("cannot open " + manifest);
        std::map<std::string, ItemKind> kindOf;
        std::string line;
        // number counts every line, blank and comment lines included, so error positions match the
        // manifest file.
        for (int number = 1; std::getline(in, line); ++number) {
            // Drops the carriage return that CRLF line endings leave behind.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == '#')
                continue;
            const std::string where = manifest + ":" + std::to_string(number);
            // A line must hold exactly two tabs, e.g. "logo<TAB>image<TAB>logo.png"; one tab or
            // three is an error.
            const auto t1 = line.find('\t');
            const auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
            if (t2 == std::string::npos || line.find('\t', t2 + 1) != std::string::npos)
                throw PackageError(where + ": expected name, kind and file separated by tabs");
            const std::string name = line.substr(0, t1);
            const ItemKind kind = parseKind(line.substr(t1 + 1, t2 - t1 - 1), where);
            std::string file = line.substr(t2 + 1);
            // Paths starting with "/" are used as they stand.
            if (!file.empty() && file[0] != '/')
                file = folder + file;
            // Failures from reading the file or adding the item are rethrown with the manifest
            // position in front.
            try {
                writer.addItem(name, kind, readFile(file));
            } catch (const PackageError& e) {
                throw PackageError(where + ": " + e.what());
            }
            // If a name appears twice, the later line's kind is the one kept here.
            kindOf[name] = kind;
        }
        // The splash item must be one of the manifest names, and its kind is taken from that
        // manifest line.
        if (opt.count("splash")) {
            const auto it = kindOf.find(opt["splash"]);
            if (it == kindOf.end())
                throw PackageError("the splash item \"" + opt["splash"] +
                                   "\" is not in the manifest");
            writer.setSplash(it->first, it->second);
        }
        // The file is passed on as the whole record, length field included.
        if (opt.count("host-record"))
            writer.setHostRecord(readFile(opt["host-record"]));
        kx::package::writePackagedLauncher(writer, opt["launcher"], opt["output"]);
    } catch (const PackageError& e) {
        std::cerr << "kxpack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
