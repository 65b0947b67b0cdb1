#pragma once
// A strict reader of the publication script, for tests: it splits the
// Windows-1252 bytes into the header, the menu tree and the pages with their
// objects, keeping every key in the order it stands.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {

using KeyList = std::vector<std::pair<std::string, std::string>>;

// Value of key in keys, or nullopt when it is absent (first occurrence).
std::optional<std::string> valueOf(const KeyList& keys, const std::string& key);

// The lines of a value whose lines are joined by the byte 0xB6.
std::vector<std::string> valueLines(const std::string& value);

// The visible text of an RTF document (font and colour tables dropped,
// control words removed, \'hh turned into its byte).
std::string rtfPlainText(const std::string& rtf);

struct MenuEntry {
    KeyList keys;
    std::vector<MenuEntry> items;
};

struct ScriptObject {
    int kind = 0;
    KeyList keys; // without the ObjectType line
    std::string get(const std::string& key) const;
    int number(const std::string& key) const;
};

struct ScriptPage {
    std::string name;
    KeyList keys;
    std::vector<ScriptObject> objects;
    // The object named name, or nullptr.
    const ScriptObject* find(const std::string& name) const;
};

struct PublicationScript {
    KeyList header;
    std::vector<MenuEntry> menus;
    bool masterPage = false;
    std::vector<ScriptPage> pages;
    const ScriptPage* page(const std::string& name) const;
};

// Splits bytes into lines at CR LF. Fails on a lone CR or LF or a last line
// without CR LF.
std::optional<std::vector<std::string>> splitLines(const std::string& bytes, std::string* error);

// Reads a whole script; nullopt with error set when its structure is broken.
std::optional<PublicationScript> parseScript(const std::string& bytes, std::string* error);

} // namespace kx::test
