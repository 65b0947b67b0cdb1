// The statement application's script as the build made it, parsed once for
// every test of a suite, with look-ups of its pages and objects.
#pragma once

#include "tests/app/DbPassword.h"
#include "tests/app/PublicationScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx::test::script {

using ::kx::test::KeyList;
using ::kx::test::PublicationScript;
using ::kx::test::ScriptObject;
using ::kx::test::ScriptPage;
using ::kx::test::valueLines;
using ::kx::test::valueOf;

// The project folder is fixed when the build configures the tests. Image paths and item names are
// built from it, so the expected values follow wherever the project was authored.
inline const std::string kProject = KX_TEST_PROJECT_DIR;
inline const std::string kPassword = kx::test::StatementDbPassword().toStdString();

// These are the ObjectType numbers that ScriptObject::kind is compared with. The select helpers
// and the key-order map of the tests use them.
constexpr int kPushButton = 3, kPicture = 4, kLine = 7, kText = 8, kEntry = 9, kList = 11;
// This is the colour value expected for entry fills and label text: 0xFFFFFF, with all three bytes
// at 255.
constexpr int kWhite = 16777215;

// The file is read in binary mode so CR LF pairs and 0xB6 bytes reach the parser untouched. A
// missing file gives an empty string, which SetUp then reports.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The project folder's separator: a folder written with backslashes only is
// a Windows folder.
inline std::string separator() {
    // Backslash is chosen only when the folder holds a backslash and no slash. For example,
    // "C:\proj" gives "\\", while "/home/p" or a mixed "C:/a\\b" gives "/".
    return kProject.find('/') == std::string::npos && kProject.find('\\') != std::string::npos
               ? "\\"
               : "/";
}

inline std::string projectFolder() {
    std::string folder = kProject;
    // Trailing separators are stripped so image() never doubles one. The size() > 1 bound keeps a
    // bare root such as "/" intact.
    while (folder.size() > 1 && folder.back() == separator()[0])
        folder.pop_back();
    return folder;
}

inline std::string image(const std::string& name) {
    // For example, folder "/p/" and name "alert2.png" give "/p/images/alert2.png", which is the
    // form the script uses for its pictures.
    return projectFolder() + separator() + "images" + separator() + name;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\xB6" : "") + lines[i];
    return out;
}

inline std::string plain(const ScriptObject& o) {
    // Text objects keep their text as RTF. Comparing the plain text keeps font tables and control
    // words out of the expected strings.
    return kx::test::rtfPlainText(o.get("Text"));
}

class PublicationScriptTest : public ::testing::Test {
protected:
    // Runs once per suite. The bytes, the parse error and the parsed script live in static
    // pointers shared by every test; script_ stays null when parsing fails.
    static void SetUpTestSuite() {
        bytes_ = new std::string(readFile(KX_TEST_PUB_FILE));
        std::string error;
        auto parsed = kx::test::parseScript(*bytes_, &error);
        parseError_ = new std::string(error);
        if (parsed)
            script_ = new PublicationScript(std::move(*parsed));
    }
    static void TearDownTestSuite() {
        delete bytes_;
        delete script_;
        delete parseError_;
    }
    // Checked in every test so each one fails with the read or parse message instead of
    // dereferencing a null script_.
    void SetUp() override {
        ASSERT_FALSE(bytes_->empty()) << "cannot read " << KX_TEST_PUB_FILE;
        ASSERT_NE(script_, nullptr) << *parseError_;
    }

    // Throws rather than returning null, so a misspelt page name fails the test instead of
    // crashing at the first member access.
    const ScriptPage& page(const std::string& name) {
        const ScriptPage* p = script_->page(name);
        if (!p)
            throw std::runtime_error("no page " + name);
        return *p;
    }

    // The objects of a page that satisfy pred.
    template <class Pred>
    static std::vector<const ScriptObject*> select(const ScriptPage& p, Pred pred) {
        std::vector<const ScriptObject*> out;
        for (const ScriptObject& o : p.objects)
            if (pred(o))
                out.push_back(&o);
        return out;
    }

    // The one object of kind at x, y on a page, or nullptr.
    static const ScriptObject* at(const ScriptPage& p, int kind, int x, int y) {
        auto found = select(p, [&](const ScriptObject& o) {
            return o.kind == kind && o.number("X") == x && o.number("Y") == y;
        });
        // Exactly one match is required. Two objects of the same kind at one place also give
        // nullptr, so a duplicate shows up as a failure.
        return found.size() == 1 ? found[0] : nullptr;
    }

    // The one text object showing text, or nullptr.
    static const ScriptObject* textShowing(const ScriptPage& p, const std::string& text) {
        auto found =
            select(p, [&](const ScriptObject& o) { return o.kind == kText && plain(o) == text; });
        return found.size() == 1 ? found[0] : nullptr;
    }

    static const ScriptObject* buttonCaptioned(const ScriptPage& p, const std::string& caption) {
        auto found = select(p, [&](const ScriptObject& o) {
            return o.kind == kPushButton && o.get("Text") == caption;
        });
        return found.size() == 1 ? found[0] : nullptr;
    }

    static const ScriptObject* entryFor(const ScriptPage& p, const std::string& variable) {
        auto found = select(p, [&](const ScriptObject& o) {
            // Entry and list objects both bind a bracketed variable, so either kind is accepted
            // for a variable such as "[X.Y.Z]".
            return (o.kind == kEntry || o.kind == kList) &&
                   o.get("VarName") == "[" + variable + "]";
        });
        return found.size() == 1 ? found[0] : nullptr;
    }

    // These are created in SetUpTestSuite and deleted in TearDownTestSuite. script_ may still be
    // null at teardown, and deleting null does nothing.
    inline static std::string* bytes_ = nullptr;
    inline static std::string* parseError_ = nullptr;
    inline static PublicationScript* script_ = nullptr;
};

// The page names in script order. SixPagesWithTheSamePageKeys compares the parsed pages with this
// list index by index.
inline const std::vector<std::string> kPages = {
    "Welcome Screen",         "Customer Details",         "Bank Details",
    "Bank Statement Details", "Bank Statement Continued", "Print / Preview Bank Statement"};

} // namespace kx::test::script
