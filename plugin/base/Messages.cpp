/*
 * Supplies numbered user-interface texts. LoadString looks first in a language file beside the
 * loaded library and then in the built-in English table, and gives "" for a number that neither
 * holds. The file's path comes from dladdr on this library's own code, and the file is read into a
 * number-to-text map only once, on first use.
 */
#include "plugin/base/Messages.h"

#include <dlfcn.h>

#include <charconv>
#include <fstream>
#include <map>
#include <string_view>

namespace kx::plugin {

namespace {

struct BuiltIn {
    int number;
    const char* text;
};

// Texts containing "%s" are templates for FormatMessage. Text 104 is a comma-separated list whose
// multi-word items are quoted.
constexpr BuiltIn kBuiltIn[] = {
    {100, "Yes"},
    {101, "No"},
    {102, "OK"},
    {103, "Cancel"},
    {104, "First,Previous,Next,Last,\"Add Record\",\"Delete Record\",\"Edit Record\","
          "\"Save Edits\",\"Cancel Edits\",Refresh"},
    {105, "Error"},
    {106, "This feature requires Kestrom %s or higher."},
    {107, "Unknown error."},
    {108, "The table %s is not open."},
    {109, "%s is not a valid field name."},
    {110, "The table %s could not be opened."},
    {111, "A table or view named %s already exists."},
    {112, "Master and detail field data types do not match."},
    {113, "Master and detail tables must be different."},
    {114, "Connected"},
    {115, "Cannot make changes to read-only table."},
    {116, "Invalid field name."},
    {117, "Database is empty."},
    {118, "Table and import file do not contain any matching fields."},
    {119, "Blob field is empty."},
    {120, "Field %s is not a blob field."},
    {121, "Table is empty."},
    {122, "Field specified must be numeric."},
    {123, "An object named %s does not exist."},
    {124, "Master-detail relationship does not exist."},
    {125, "No matching records found."},
    {126, "Unknown database file type: %s"},
    {127, "Database file %s does not exist."},
    {128, "Connection string is empty."},
    {130, "Invalid database ID: %s"},
    {131, "Advanced Database plug-in for Kestrom. Supports Access, MySQL, Oracle, SQLite, SQL "
          "Server, and more."},
    {132, "Delete record?"},
    {133, "Confirm"},
    {134, "This action cannot be performed on an open database."},
    {135, "This action shows windows, and the host's Qt application cannot make any (it is no "
          "QApplication)."},
};

// Lines "<number>=<text>"; "#" or ";" starts a comment line. The text is
// everything after the first "=", kept as written.
std::map<int, std::string> ReadLanguageFile(const std::string& path) {
    std::map<int, std::string> texts;
    // The file is opened in binary mode, so CR is removed by hand below. A missing file yields no
    // lines and so an empty map.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // The mark is removed from the first line only.
        if (first && line.starts_with("\xEF\xBB\xBF")) {
            line.erase(0, 3); // UTF-8 byte order mark
        }
        first = false;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string_view view(line);
        while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) {
            view.remove_prefix(1);
        }
        if (view.empty() || view.front() == '#' || view.front() == ';') {
            continue;
        }
        size_t eq = view.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        std::string_view key = view.substr(0, eq);
        // Only the key is trimmed on the right; the text keeps its blanks, so "105 = Fehler"
        // stores " Fehler" under 105.
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
            key.remove_suffix(1);
        }
        int number = 0;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
        // The key must be entirely digits, with an optional leading "-": "10a" and "+5" are
        // skipped. A later line with the same number overwrites an earlier one.
        if (key.empty() || ec != std::errc() || end != key.data() + key.size()) {
            continue;
        }
        texts[number] = std::string(view.substr(eq + 1));
    }
    return texts;
}

const std::map<int, std::string>& LanguageTexts() {
    // The static local is initialised once, so edits to the file after the first lookup are not
    // seen.
    static const std::map<int, std::string> texts = [] {
        std::string path = LanguageFilePath();
        return path.empty() ? std::map<int, std::string>() : ReadLanguageFile(path);
    }();
    return texts;
}

} // namespace

std::string LanguageFilePath() {
    Dl_info info{};
    // The address of this function resolves to the library that contains it. On failure the path
    // is "" and only built-in texts are used.
    if (!dladdr(reinterpret_cast<void*>(&LanguageFilePath), &info) || !info.dli_fname) {
        return {};
    }
    std::string self = info.dli_fname;
    size_t slash = self.rfind('/');
    // A library name without "/" leaves a bare file name, looked up relative to the current
    // directory.
    std::string folder = slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
    return folder + "KestromVarnel.lng";
}

std::string LoadString(int number) {
    const auto& language = LanguageTexts();
    // A file entry wins even when its text is empty, as with a "105=" line.
    if (auto it = language.find(number); it != language.end()) {
        return it->second;
    }
    for (const BuiltIn& s : kBuiltIn) {
        if (s.number == number) {
            return s.text;
        }
    }
    return {};
}

} // namespace kx::plugin
