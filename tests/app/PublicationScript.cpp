/*
 * Parses a publication script into a header key list, a nested menu tree, and pages that each hold
 * page keys and typed objects with their own keys. It also provides lookups over the result.
 * splitLines first cuts the bytes into CR LF lines. parseScript then walks those lines through the
 * header, the menu tree (via the recursive parseMenuLevel, which shares one line index), the
 * MasterPage marker and the page section. On the first break in that order it returns nullopt and
 * writes a message to error. Keys are kept in file order, and valueOf, get, number and find all
 * take the first match; rtfPlainText and valueLines turn stored values into comparable text and
 * lines.
 */
#include "tests/app/PublicationScript.h"

#include <cctype>
#include <cstdlib>

namespace kx::test {

namespace {

// Marker lines are the only lines that carry no key and '='; they divide the header, the menu tree
// and the pages.
bool isMarker(const std::string& line) {
    return line == "MenuBegin" || line == "MenuEnd" || line == "MasterPage";
}

// Splits at the first '=', so values may contain '=': "ObjAction=If a=b" gives the key ObjAction
// and the value "If a=b". Callers check that the line has an '=' first.
std::pair<std::string, std::string> splitKey(const std::string& line) {
    const auto eq = line.find('=');
    return {line.substr(0, eq), line.substr(eq + 1)};
}

// Reads menu entries up to the MenuEnd that closes this level.
bool parseMenuLevel(const std::vector<std::string>& lines, size_t& i, std::vector<MenuEntry>& level,
                    std::string* error) {
    // i is shared with the caller and left just past the MenuEnd that closes this level, so
    // parsing resumes from there. Running out of lines before that MenuEnd is an error.
    while (i < lines.size()) {
        const std::string& line = lines[i++];
        if (line == "MenuEnd")
            return true;
        // A nested MenuBegin opens a submenu under the latest entry and is parsed recursively into
        // that entry's items, so an entry must already exist.
        if (line == "MenuBegin") {
            if (level.empty()) {
                *error = "MenuBegin without a menu entry before it, line " + std::to_string(i);
                return false;
            }
            if (!parseMenuLevel(lines, i, level.back().items, error))
                return false;
            continue;
        }
        if (line == "MasterPage" || line.find('=') == std::string::npos) {
            *error = "unexpected line in the menu tree: " + line;
            return false;
        }
        auto kv = splitKey(line);
        // MenuName starts a new entry; every other key joins the entry opened by the last
        // MenuName.
        if (kv.first == "MenuName")
            level.emplace_back();
        if (level.empty()) {
            *error = "menu key before MenuName: " + line;
            return false;
        }
        level.back().keys.push_back(std::move(kv));
    }
    *error = "menu tree not closed";
    return false;
}

} // namespace

// Linear search that returns the first match, so later values of a repeated key are never seen.
// nullopt tells an absent key apart from an empty value.
std::optional<std::string> valueOf(const KeyList& keys, const std::string& key) {
    for (const auto& [k, v] : keys)
        if (k == key)
            return v;
    return std::nullopt;
}

// Splits a multi-line value at each 0xB6 byte. It starts with one line, so the result is never
// empty: "" gives {""}, and a trailing separator adds an empty last line.
std::vector<std::string> valueLines(const std::string& value) {
    std::vector<std::string> lines(1);
    for (char c : value) {
        if (static_cast<unsigned char>(c) == 0xB6)
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// Reduces rich text to the characters it shows, dropping group braces, control words, font and
// colour tables and 0xB6 bytes, but keeping escaped braces, backslashes and \'hh bytes. E.g.
// {\rtf1{\fonttbl{\f0 Arial;}}\fs24 Hi\}} gives Hi}.
std::string rtfPlainText(const std::string& rtf) {
    std::string out;
    int depth = 0;
    int skipBelow = -1; // depth of a table group being skipped
    for (size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (static_cast<unsigned char>(c) == 0xB6) {
            ++i;
            continue;
        }
        if (c == '{') {
            ++depth;
            ++i;
            // Only the outermost table is recorded, and skipBelow holds its depth, so groups
            // nested inside the table do not end the skip early.
            if (skipBelow < 0 &&
                (rtf.compare(i, 8, "\\fonttbl") == 0 || rtf.compare(i, 9, "\\colortbl") == 0))
                skipBelow = depth;
            continue;
        }
        if (c == '}') {
            // The skip ends only at the brace that closes the table's own group.
            if (depth == skipBelow)
                skipBelow = -1;
            --depth;
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf[i + 1];
            if (n == '\\' || n == '{' || n == '}') {
                if (skipBelow < 0)
                    out += n;
                i += 2;
            } else if (n == '\'' && i + 3 < rtf.size()) {
                if (skipBelow < 0)
                    out +=
                        static_cast<char>(std::strtol(rtf.substr(i + 2, 2).c_str(), nullptr, 16));
                i += 4;
            } else {
                // Any other control word is skipped: its letters, an optional minus or digit,
                // further digits, and the one space that ends the word. None of it is output.
                i += 1;
                while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
                    ++i;
                if (i < rtf.size() &&
                    (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i]))))
                    ++i;
                while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])))
                    ++i;
                if (i < rtf.size() && rtf[i] == ' ')
                    ++i;
            }
            continue;
        }
        if (skipBelow < 0)
            out += c;
        ++i;
    }
    return out;
}

// A missing key gives the text "<missing Key>" instead of an empty string, so a failed comparison
// shows which key was absent.
std::string ScriptObject::get(const std::string& key) const {
    return valueOf(keys, key).value_or("<missing " + key + ">");
}

// A missing key gives -1, while a value that is present but not numeric gives 0 from atoi.
int ScriptObject::number(const std::string& key) const {
    const auto v = valueOf(keys, key);
    return v ? std::atoi(v->c_str()) : -1;
}

// Objects without a Name key never match. The returned pointer points into objects, so it is valid
// only while that vector is unchanged.
const ScriptObject* ScriptPage::find(const std::string& objectName) const {
    for (const ScriptObject& o : objects)
        if (valueOf(o.keys, "Name") == objectName)
            return &o;
    return nullptr;
}

// Returns the first page with that name, or null.
const ScriptPage* PublicationScript::page(const std::string& pageName) const {
    for (const ScriptPage& p : pages)
        if (p.name == pageName)
            return &p;
    return nullptr;
}

// Every line, the last one included, must end with CR LF; a lone CR or LF fails with its 1-based
// line number. Empty input gives no lines and no error.
std::optional<std::vector<std::string>> splitLines(const std::string& bytes, std::string* error) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t cr = bytes.find_first_of("\r\n", start);
        if (cr == std::string::npos) {
            *error = "last line does not end with CR LF";
            return std::nullopt;
        }
        // find_first_of stops at whichever of CR or LF comes first, so finding an LF here, or a CR
        // not followed by LF, means a lone terminator.
        if (bytes[cr] != '\r' || cr + 1 >= bytes.size() || bytes[cr + 1] != '\n') {
            *error = "line " + std::to_string(lines.size() + 1) + " ends with a lone CR or LF";
            return std::nullopt;
        }
        lines.push_back(bytes.substr(start, cr - start));
        start = cr + 2;
    }
    return lines;
}

std::optional<PublicationScript> parseScript(const std::string& bytes, std::string* error) {
    auto split = splitLines(bytes, error);
    if (!split)
        return std::nullopt;
    const std::vector<std::string>& lines = *split;
    PublicationScript script;
    size_t i = 0;
    for (; i < lines.size() && !isMarker(lines[i]); ++i) {
        if (lines[i].find('=') == std::string::npos) {
            *error = "header line without '=': " + lines[i];
            return std::nullopt;
        }
        script.header.push_back(splitKey(lines[i]));
    }
    // The header must end at a MenuBegin specifically; meeting MenuEnd or MasterPage first is an
    // error.
    if (i >= lines.size() || lines[i] != "MenuBegin") {
        *error = "no menu tree after the header";
        return std::nullopt;
    }
    ++i;
    if (!parseMenuLevel(lines, i, script.menus, error))
        return std::nullopt;
    if (i >= lines.size() || lines[i] != "MasterPage") {
        *error = "no MasterPage after the menu tree";
        return std::nullopt;
    }
    script.masterPage = true;
    ++i;
    // After MasterPage no marker may appear again, and every line must be a key.
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (isMarker(line) || line.find('=') == std::string::npos) {
            *error = "unexpected line " + std::to_string(i + 1) + " among the pages: " + line;
            return std::nullopt;
        }
        auto kv = splitKey(line);
        // NewPage opens a page named by its value; the keys after it, up to the page's first
        // ObjectType, belong to the page itself.
        if (kv.first == "NewPage") {
            script.pages.push_back(ScriptPage{kv.second, {}, {}});
        } else if (script.pages.empty()) {
            *error = "key before the first page: " + line;
            return std::nullopt;
        } else if (kv.first == "ObjectType") {
            ScriptObject o;
            o.kind = std::atoi(kv.second.c_str());
            script.pages.back().objects.push_back(std::move(o));
        } else if (script.pages.back().objects.empty()) {
            script.pages.back().keys.push_back(std::move(kv));
        } else {
            script.pages.back().objects.back().keys.push_back(std::move(kv));
        }
    }
    return script;
}

} // namespace kx::test
