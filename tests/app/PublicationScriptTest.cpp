// The statement application's script as built: its bytes, header, menus and
// every page object checked against the application's fixed layout.

#include "tests/app/PublicationScript.h"
#include "tests/app/DbPassword.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using kx::test::KeyList;
using kx::test::PublicationScript;
using kx::test::ScriptObject;
using kx::test::ScriptPage;
using kx::test::valueLines;
using kx::test::valueOf;

const std::string kProject = KX_TEST_PROJECT_DIR;
const std::string kPassword = kx::test::StatementDbPassword().toStdString();

constexpr int kPushButton = 3, kPicture = 4, kLine = 7, kText = 8, kEntry = 9, kList = 11;
constexpr int kWhite = 16777215;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The project folder's separator: a folder written with backslashes only is
// a Windows folder.
std::string separator() {
    return kProject.find('/') == std::string::npos && kProject.find('\\') != std::string::npos
               ? "\\"
               : "/";
}

std::string projectFolder() {
    std::string folder = kProject;
    while (folder.size() > 1 && folder.back() == separator()[0])
        folder.pop_back();
    return folder;
}

std::string image(const std::string& name) {
    return projectFolder() + separator() + "images" + separator() + name;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\xB6" : "") + lines[i];
    return out;
}

std::string plain(const ScriptObject& o) {
    return kx::test::rtfPlainText(o.get("Text"));
}

class PublicationScriptTest : public ::testing::Test {
protected:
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
    void SetUp() override {
        ASSERT_FALSE(bytes_->empty()) << "cannot read " << KX_TEST_PUB_FILE;
        ASSERT_NE(script_, nullptr) << *parseError_;
    }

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
            return (o.kind == kEntry || o.kind == kList) &&
                   o.get("VarName") == "[" + variable + "]";
        });
        return found.size() == 1 ? found[0] : nullptr;
    }

    static std::string* bytes_;
    static std::string* parseError_;
    static PublicationScript* script_;
};

std::string* PublicationScriptTest::bytes_ = nullptr;
std::string* PublicationScriptTest::parseError_ = nullptr;
PublicationScript* PublicationScriptTest::script_ = nullptr;

const std::vector<std::string> kPages = {
    "Welcome Screen",         "Customer Details",         "Bank Details",
    "Bank Statement Details", "Bank Statement Continued", "Print / Preview Bank Statement"};

TEST_F(PublicationScriptTest, LinesEndInCrLfAndOnlyValuesHoldTheLineSeparatorByte) {
    std::string error;
    auto lines = kx::test::splitLines(*bytes_, &error);
    ASSERT_TRUE(lines) << error;
    size_t separators = 0;
    for (size_t n = 0; n < lines->size(); ++n) {
        const std::string& line = (*lines)[n];
        const size_t eq = line.find('=');
        const bool marker = line == "MenuBegin" || line == "MenuEnd" || line == "MasterPage";
        EXPECT_TRUE(marker || (eq != std::string::npos && eq > 0))
            << "line " << n + 1 << " is neither a marker nor Key=Value: " << line;
        EXPECT_FALSE(!line.empty() && (line[0] == ' ' || line[0] == '\t'))
            << "line " << n + 1 << " is indented";
        for (size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (c == 0xB6) {
                ++separators;
                EXPECT_TRUE(eq != std::string::npos && i > eq)
                    << "0xB6 outside a value on line " << n + 1;
            } else {
                EXPECT_TRUE(c >= 0x20 && c <= 0x7E)
                    << "byte " << int(c) << " on line " << n + 1 << " column " << i + 1;
            }
        }
    }
    EXPECT_GT(separators, 100u);
    // The shipped application's script has this many lines: a key or object
    // lost or added shows here first.
    EXPECT_EQ(lines->size(), 5705u);
}

TEST_F(PublicationScriptTest, HeaderKeysAndDialogTextsStandInOrder) {
    const std::vector<std::string> startup = {
        ".Load programs database",
        "vrnOpenAccessDatabase \"PWKDB\" \"[PubDir]PenwickDB.mdb\" \"" + kPassword + "\"",
        "",
        ".Load Customer and Bank Transactions Tables",
        "vrnOpenTable \"PWKDB\" \"StatementDetails\" \"\"",
        "vrnOpenTable \"PWKDB\" \"StatementTransactions\" \"\""};
    const KeyList expected = {
        {"Title", "Penwick (DEMO)"},
        {"Author", "Tollbury"},
        {"Language", "US"},
        {"BUILD", "5"},
        {"KestromVer", "5.80"},
        {"ScreenColors", "16777216"},
        {"ScreenWidth", "1000"},
        {"ScreenHeight", "550"},
        {"BkndColor", "0"},
        {"ScreenAutoSize", "Yes"},
        {"LinkColor", "16711680"},
        {"WindowStyle", "0"},
        {"WindowOrder", "0"},
        {"WindowPos", "0"},
        {"WindowProps", "95"},
        {"BiDiMode", "0"},
        {"UseUpdateTimer", "Yes"},
        {"ReturnTime", "60"},
        {"StartupAction", joined(startup)},
        {"ShapeTransColor", "536870912"},
        {"PubVersion", "1.0.0.2"},
        {"AlertBoxImage", image("alert2.png")},
        {"MsgBoxImage", image("questionmark.png")},
        {"ExitBoxImage", image("questionmark.png")},
        {"CustomFontName", "Arial"},
        {"CustomFontSize", "9"},
        {"CustomFontStyle", "0"},
        {"CustomCharset", "1"},
        {"CacheSize", "30"},
        {"ExtractOp", "132"},
        {"L_OK", "OK"},
        {"L_CANCEL", "Cancel"},
        {"L_YES", "Yes"},
        {"L_NO", "No"},
        {"L_CLOSE", "Close"},
        {"L_ERRORTITLE", "Error"},
        {"L_FINDTITLE", "Find"},
        {"L_FINDPROMPT", "Find &What"},
        {"L_FINDFIRST", "&Find First"},
        {"L_FINDNEXT", "Find &Next"},
        {"L_FINDERROR", "Search text not found."},
        {"L_PWORDTITLE", "Password required"},
        {"L_PWORDMSG", "Before continuing, you must first|enter the correct password."},
        {"L_PWORDPROMPT", "&Password:"},
        {"L_PWORDERROR", "That's not the right password!"},
        {"L_MEDIAERROR", "In order to play this type of file you must install|the appropriate "
                         "multimedia hardware and/or|software."},
        {"L_INTERNETERROR", "Unable to locate Internet Browser software."},
        {"L_ABORTFUNCTION", "Do you want to cancel this function?"},
        {"L_EXTRACTERROR", "This file could not be extracted and cannot be played."},
        {"L_INSTDIRPROMPT",
         "Please enter the drive and directory where you would like this program to be "
         "installed. To accept the default drive and directory, simply press Enter."},
        {"L_INSTFOLDERPROMPT", "Do you wish to create a program folder?"},
        {"L_INSTRUNPROMPT", "Do you want to run"},
        {"L_INSTDISKPROMPT", "Please insert disk #"},
        {"L_INSTDISKERROR", "That's not the correct disk, try again."},
        {"L_INSTGENERROR", "The installation has terminated."},
        {"L_INSTEXITPROMPT", "Do you really want to cancel the installation?"},
        {"L_INSTWINTITLE", "Setup"},
        {"L_INSTPROGTITLE", "Extracting Files..."},
        {"L_SENDEMAIL", "Sending Mail..."},
        {"L_MAILSERVER", "Please enter the name of your outgoing email server:"},
        {"L_COPY", "Copy to Clipboard"},
        {"L_SELECTALL", "Select All"},
        {"L_DONWLOADFILE", "Downloading: %s"},
        {"L_PLEASEWAIT", "Please wait..."},
    };
    ASSERT_EQ(script_->header.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script_->header[i].first, expected[i].first) << "header key " << i;
        EXPECT_EQ(script_->header[i].second, expected[i].second) << expected[i].first;
    }
}

TEST_F(PublicationScriptTest, DatabasePasswordStandsOnlyInTheStartupAction) {
    ASSERT_GE(kPassword.size(), 4u) << "a password this short cannot be told from other text";
    size_t count = 0;
    for (size_t at = bytes_->find(kPassword); at != std::string::npos;
         at = bytes_->find(kPassword, at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    const auto startup = valueLines(*valueOf(script_->header, "StartupAction"));
    ASSERT_GE(startup.size(), 2u);
    EXPECT_NE(startup[1].find("\"" + kPassword + "\""), std::string::npos);
}

struct MenuCase {
    std::string name, text;
    std::vector<std::tuple<std::string, std::string, std::string>> items; // name, text, action
};

TEST_F(PublicationScriptTest, MenuTreeHasThreeHeadingsWithTheirItems) {
    const std::vector<MenuCase> menus = {
        {"MenuFile",
         "File",
         {{"MenuItemExit", "Exit",
           "Exit \"Exit Message\" \"Exit request received. Do you really want to exit?\""}}},
        {"MenuHeadingScreenNavgtn",
         "Screen Navigation",
         {{"MenuItemWelcomeScreen", "Back to Welcome Screen", "GotoPage \"Welcome Screen\""},
          {"MenuItemCstmrDetails", "Customer Details", "GotoPage \"Customer Details\""},
          {"MenuItemBankDetails", "Bank Details", "GotoPage \"Bank Details\""},
          {"MenuItemBankStatementDetails", "Bank Statement Details",
           "GotoPage \"Bank Statement Details\""},
          {"MenuBnkStmntCntnd", "Bank Statement Details Continued",
           "GotoPage \"Bank Statement Continued\""},
          {"MenuItemPrintPreviewScreen", "Print / Preview Bank Statement",
           "GotoPage \"Print / Preview Bank Statement\""}}},
        {"MenuHelp",
         "Help",
         {{"MenuSpprtReqst", "Support Request", ""}, {"MenuTBYWebsite", "Penwick Website ", ""}}},
    };
    ASSERT_EQ(script_->menus.size(), menus.size());
    for (size_t h = 0; h < menus.size(); ++h) {
        const auto& heading = script_->menus[h];
        EXPECT_EQ(heading.keys,
                  (KeyList{{"MenuName", menus[h].name}, {"MenuText", menus[h].text}}));
        ASSERT_EQ(heading.items.size(), menus[h].items.size()) << menus[h].name;
        for (size_t i = 0; i < heading.items.size(); ++i) {
            const auto& item = heading.items[i];
            const auto& [name, text, action] = menus[h].items[i];
            SCOPED_TRACE(name);
            ASSERT_EQ(item.keys.size(), 5u);
            EXPECT_EQ(item.keys[0], (std::pair<std::string, std::string>{"MenuName", name}));
            EXPECT_EQ(item.keys[1], (std::pair<std::string, std::string>{"MenuText", text}));
            EXPECT_EQ(item.keys[2], (std::pair<std::string, std::string>{"MenuState", "3"}));
            EXPECT_EQ(item.keys[3], (std::pair<std::string, std::string>{"MenuKey", "0"}));
            EXPECT_EQ(item.keys[4].first, "MenuAction");
            EXPECT_TRUE(item.items.empty());
            const std::string got = item.keys[4].second;
            if (!action.empty()) {
                EXPECT_EQ(got, action);
            } else {
                EXPECT_EQ(got.rfind("InternetLink \"http", 0), 0u) << got;
            }
        }
    }
    const auto& help = script_->menus[2].items;
    EXPECT_NE(valueOf(help[0].keys, "MenuAction")->find("contact.php\""), std::string::npos);
}

TEST_F(PublicationScriptTest, SixPagesWithTheSamePageKeys) {
    EXPECT_TRUE(script_->masterPage);
    ASSERT_EQ(script_->pages.size(), kPages.size());
    const KeyList pageKeys = {{"PageStyle", "2"},
                              {"PageColor", "16777215"},
                              {"PageGradient1", "16711680"},
                              {"PageGradient2", "255"},
                              {"PageGradientDir", "1"},
                              {"PageWallPaper", image("background.png")},
                              {"WallpaperStyle", "2"},
                              {"EffectSpeed", "0"}};
    for (size_t i = 0; i < kPages.size(); ++i) {
        const ScriptPage& p = script_->pages[i];
        EXPECT_EQ(p.name, kPages[i]);
        KeyList expected = pageKeys;
        if (i == 0) {
            expected.push_back({"PgEnterAction", "HideMenuItem \"MenuHeadingScreenNavgtn\"\xB6"
                                                 "HideMenuItem \"MenuHelp\""});
            expected.push_back({"PgExitAction", "ShowMenuItem \"MenuHeadingScreenNavgtn\"\xB6"
                                                "ShowMenuItem \"MenuHelp\""});
        }
        EXPECT_EQ(p.keys, expected) << p.name;
    }
}

TEST_F(PublicationScriptTest, EveryObjectHasTheKeysOfItsKindInOrder) {
    // "?" marks a key that stands only when set.
    const std::map<int, std::vector<std::string>> order = {
        {kPushButton,
         {"Name",      "X",         "Y",         "W",           "H",           "Anchor",
          "Text",      "Hint?",     "Align",     "ImageStyle",  "XPTheme",     "ObjAction",
          "LineColor", "LineWidth", "LineStyle", "FillColor",   "FillPattern", "FillMode?",
          "Font",      "FontSize",  "FontStyle", "FontCharset", "TextColor",   "TabOrder"}},
        {kPicture,
         {"Name", "X", "Y", "W", "H", "Anchor", "Hint?", "FileName", "PictStyle", "Centered",
          "Resample?", "ObjAction?", "LineColor", "LineWidth", "LineStyle", "FillColor",
          "FillPattern", "FillMode?", "TabOrder"}},
        {kLine,
         {"Name", "X1", "Y1", "X2", "Y2", "EndCaps", "LineColor", "LineWidth", "LineStyle",
          "FillColor", "FillPattern", "FillMode", "TabOrder"}},
        {kText, {"Name",      "X",         "Y",         "W",           "H",
                 "Anchor",    "Font",      "FontSize",  "FontStyle",   "FontCharset",
                 "TextColor", "Text",      "HMargin",   "VMargin",     "LineColor",
                 "LineWidth", "LineStyle", "FillColor", "FillPattern", "FillMode|Visible",
                 "TabOrder"}},
        {kEntry, {"Name",        "X",         "Y",           "W",       "H",         "Anchor",
                  "VarName",     "Align",     "EditMask?",   "EditLen", "LineColor", "LineWidth",
                  "LineStyle",   "FillColor", "FillPattern", "Font",    "FontSize",  "FontStyle",
                  "FontCharset", "TextColor", "TabOrder"}},
        {kList, {"Name",      "X",           "Y",         "W",           "H",       "Anchor",
                 "Text",      "VarName",     "VarType",   "Sorted",      "XPTheme", "LineColor",
                 "LineWidth", "LineStyle",   "FillColor", "FillPattern", "Font",    "FontSize",
                 "FontStyle", "FontCharset", "TextColor", "TabOrder"}},
    };
    for (const ScriptPage& p : script_->pages) {
        std::set<std::string> names;
        for (const ScriptObject& o : p.objects) {
            const std::string name = o.get("Name");
            SCOPED_TRACE(p.name + " / " + name);
            EXPECT_TRUE(names.insert(name).second) << "name used twice";
            auto kind = order.find(o.kind);
            ASSERT_NE(kind, order.end()) << "unknown ObjectType " << o.kind;
            size_t k = 0;
            for (const std::string& want : kind->second) {
                const bool optional = want.back() == '?';
                std::string key = optional ? want.substr(0, want.size() - 1) : want;
                if (want == "FillMode|Visible") {
                    ASSERT_LT(k, o.keys.size());
                    EXPECT_TRUE(o.keys[k].first == "FillMode" || o.keys[k].first == "Visible")
                        << o.keys[k].first;
                    ++k;
                    continue;
                }
                if (k < o.keys.size() && o.keys[k].first == key) {
                    ++k;
                } else {
                    EXPECT_TRUE(optional) << "key " << key << " missing or out of order";
                }
            }
            EXPECT_EQ(k, o.keys.size())
                << "keys left over, first: " << (k < o.keys.size() ? o.keys[k].first : "");
            if (o.kind != kLine) {
                EXPECT_EQ(o.get("Anchor"), "0");
            }
        }
    }
}

TEST_F(PublicationScriptTest, TabOrdersNumberEachPageFromZeroWithoutGaps) {
    for (const ScriptPage& p : script_->pages) {
        std::vector<int> tabs;
        for (const ScriptObject& o : p.objects)
            tabs.push_back(o.number("TabOrder"));
        std::sort(tabs.begin(), tabs.end());
        for (size_t i = 0; i < tabs.size(); ++i)
            ASSERT_EQ(tabs[i], int(i)) << p.name;
    }
}

struct FieldCase {
    std::string page, label;
    int labelX, labelY;
    std::string object;
    int x, y, w, h;
    std::string column, mask;
    int length, tab;
};

TEST_F(PublicationScriptTest, DetailFieldsSitWithTheirLabelsVariablesMasksAndTabOrder) {
    const std::string C = "Customer Details", B = "Bank Details";
    const std::vector<FieldCase> cases = {
        {C, "Client Name:", 104, 200, "ClientName", 104, 220, 200, 24, "ClientName", "", 255, 0},
        {C, "Overdraft Account Number:", 320, 200, "OverDrftAcctNmbr", 320, 220, 168, 24,
         "OverDrftAcctNmbr", "", 255, 1},
        {C, "Address:", 104, 248, "ClientAddress", 104, 268, 240, 24, "ClientAddress", "", 255, 2},
        {C, "OD Account Type:", 360, 248, "CmboOvrDrftAcctType", 360, 268, 128, 25,
         "OverDrftAcctType", "", 0, 3},
        {C, "City/State/Zip:", 104, 296, "ClientCtyStateZip", 104, 317, 240, 24,
         "ClientCtyStateZip", "", 255, 4},
        {C, "Statement Begin Date:", 360, 297, "StatemntBeginDate", 360, 317, 128, 24,
         "StatemntBeginDate", "!90/90/00", 8, 5},
        {C, "Main Account Number:", 104, 345, "ClientAccountNumber", 104, 365, 240, 24,
         "ClientAccountNumber", "", 255, 6},
        {C, "Statement End Date:", 360, 345, "StatemntEndDate", 360, 365, 128, 24,
         "StatemntEndDate", "!90/90/00", 8, 7},
        {C, "Client State of Residence:", 104, 393, "CmboStateofResidence", 104, 413, 200, 25,
         "StateofResidence", "", 0, 8},
        {C, "Beginning Bal. :", 577, 200, "BeginningBalanceonDay1", 577, 220, 122, 24,
         "BeginningBalanceonDay1", "", 255, 9},
        {C, "Ending Bal. :", 713, 200, "EndingBalanceonDay31", 713, 220, 122, 24,
         "EndingBalanceonDay31", "", 255, 10},
        {C, "Monthly Deposits:", 577, 248, "MonthlyDepositsCredits", 577, 268, 122, 24,
         "MonthlyDepositsCredits", "", 255, 11},
        {C, "Monthly Withdrawls:", 713, 248, "MonthlyWithdrwlsDbts", 713, 268, 122, 24,
         "MonthlyWithdrwlsDbts", "", 255, 12},
        {C, "Avg. Monthly Ledger Bal. :", 577, 296, "AverageMnthlyLedgerBal", 577, 317, 258, 24,
         "AverageMnthlyLedgerBal", "", 255, 13},
        {B, "Bank Name:", 104, 200, "BankName", 104, 220, 344, 24, "BankName", "", 255, 0},
        {B, "Bank Account Name:", 104, 248, "BankAcctName", 104, 268, 344, 24, "BankAccountName",
         "", 255, 1},
        {B, "Bank Address:", 104, 296, "BankAddress", 104, 316, 344, 24, "BankAddress", "", 255, 2},
        {B, "City/State/Zip:", 104, 344, "CityStateZip", 104, 364, 344, 24, "BankCtyStateZip", "",
         255, 3},
        {B, "Wire Routing Number:", 104, 392, "WireRtngNmbr", 104, 412, 144, 24,
         "BankWireRoutingNumber", "", 255, 4},
        {B, "Direct Deposit Routing Number:", 270, 392, "DrctDpstNmbr", 268, 412, 180, 24,
         "BankDrctDpstRoutingNumber", "", 255, 5},
        {B, "Website URL:", 104, 440, "WebsiteUrl", 104, 460, 344, 24, "BankWebsiteURL", "", 255,
         6},
        {B, "Phone (English):", 554, 163, "PhoneNmberEnglish", 554, 183, 103, 24,
         "BankPhoneEnglish", "(999) 000-0000", 14, 7},
        {B, "Phone (Spanish):", 672, 163, "PhoneNumberSpanish", 672, 183, 103, 24,
         "BankPhoneSpanish", "(999) 000-0000", 14, 8},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.page + " / " + c.object);
        const ScriptPage& p = page(c.page);
        const ScriptObject* o = p.find(c.object);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, c.length ? kEntry : kList);
        EXPECT_EQ(o->number("X"), c.x);
        EXPECT_EQ(o->number("Y"), c.y);
        EXPECT_EQ(o->number("W"), c.w);
        EXPECT_EQ(o->number("H"), c.h);
        EXPECT_EQ(o->get("VarName"), "[PWKDB.StatementDetails." + c.column + "]");
        EXPECT_EQ(o->number("TabOrder"), c.tab);
        if (c.length) {
            EXPECT_EQ(o->number("EditLen"), c.length);
            EXPECT_EQ(valueOf(o->keys, "EditMask").value_or(""), c.mask);
        } else {
            EXPECT_EQ(o->get("Sorted"), "Yes");
            EXPECT_EQ(o->get("VarType"), "0");
        }
        const ScriptObject* label = at(p, kText, c.labelX, c.labelY);
        ASSERT_NE(label, nullptr) << "no label at " << c.labelX << "," << c.labelY;
        EXPECT_EQ(plain(*label), c.label);
        EXPECT_EQ(label->number("H"), 16);
        EXPECT_EQ(label->number("FontSize"), 9);
        EXPECT_EQ(label->number("FontStyle"), 1);
        EXPECT_EQ(label->number("TextColor"), kWhite);
    }
}

TEST_F(PublicationScriptTest, EntryFieldsAreWhiteArialNineWithABorder) {
    for (const ScriptPage& p : script_->pages)
        for (const ScriptObject& o : p.objects) {
            if (o.kind != kEntry)
                continue;
            SCOPED_TRACE(p.name + " / " + o.get("Name"));
            EXPECT_EQ(o.number("FillColor"), kWhite);
            EXPECT_EQ(o.get("Font"), "Arial");
            EXPECT_EQ(o.number("FontSize"), 9);
            EXPECT_EQ(o.number("TextColor"), 0);
            EXPECT_EQ(o.number("Align"), 1);
            EXPECT_EQ(o.number("LineWidth"), 1);
        }
}

TEST_F(PublicationScriptTest, ListsHoldTheirEntriesInOrder) {
    const std::vector<std::string> states = {"Alabama",
                                             "Alaska",
                                             "Arizona",
                                             "Arkansas",
                                             "California",
                                             "Colorado",
                                             "Connecticut",
                                             "Delaware",
                                             "Florida",
                                             "Georgia",
                                             "Hawaii",
                                             "Idaho",
                                             "Illinois",
                                             "Indiana",
                                             "Iowa",
                                             "Kansas",
                                             "Kentucky",
                                             "Louisiana",
                                             "Maine",
                                             "Maryland",
                                             "Massachusetts",
                                             "Michigan",
                                             "Minnesota",
                                             "Mississippi",
                                             "Missouri",
                                             "Montana",
                                             "Nebraska",
                                             "Nevada",
                                             "New Hampshire",
                                             "New Jersey",
                                             "New Mexico",
                                             "New York",
                                             "North Carolina",
                                             "North Dakota",
                                             "Ohio",
                                             "Oklahoma",
                                             "Oregon",
                                             "Pennsylvania",
                                             "Rhode Island",
                                             "South Carolina",
                                             "South Dakota",
                                             "Tennessee",
                                             "Texas",
                                             "Utah",
                                             "Vermont",
                                             "Virginia",
                                             "Washington",
                                             "West Virginia",
                                             "Wisconsin",
                                             "Wyoming",
                                             "District of Columbia",
                                             "Puerto Rico",
                                             "Guam",
                                             "American Samoa",
                                             "U.S. Virgin Islands",
                                             "Northern Mariana Islands"};
    ASSERT_EQ(states.size(), 56u);
    const ScriptPage& p = page("Customer Details");
    const ScriptObject* stateList = p.find("CmboStateofResidence");
    ASSERT_NE(stateList, nullptr);
    EXPECT_EQ(valueLines(stateList->get("Text")), states);
    const ScriptObject* typeList = p.find("CmboOvrDrftAcctType");
    ASSERT_NE(typeList, nullptr);
    EXPECT_EQ(valueLines(typeList->get("Text")),
              (std::vector<std::string>{"Checking", "Savings", "Money Market"}));
}

struct TransactionPageCase {
    std::string page;
    int firstLine, firstRowY, descriptionLabelX;
    bool hiddenId;
};

TEST_F(PublicationScriptTest, TransactionPagesHoldSixtyEntriesBoundToTheirLines) {
    struct Column {
        std::string prefix, label;
        int x, w;
        std::string mask;
        int length;
    };
    const std::vector<Column> columns = {
        {"Transdate", "Date:", 104, 48, "##/##", 5},
        {"CheckNumber", "Check Number:", 152, 96, "", 255},
        {"Description", "Description:", 248, 448, "", 255},
        {"Deposits", "Deposits:", 696, 85, "", 255},
        {"Withdraws", "Withdrawals:", 781, 85, "", 255},
        {"EndBalnce", "End Daily Balance:", 866, 104, "", 255},
    };
    const std::vector<TransactionPageCase> cases = {
        {"Bank Statement Details", 1, 192, 256, true},
        {"Bank Statement Continued", 11, 191, 248, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const ScriptPage& p = page(c.page);
        EXPECT_EQ(select(p, [](const ScriptObject& o) { return o.kind == kEntry; }).size(), 60u);
        for (int n = c.firstLine; n < c.firstLine + 10; ++n)
            for (size_t col = 0; col < columns.size(); ++col) {
                const Column& k = columns[col];
                const std::string variable =
                    "PWKDB.StatementTransactions." + k.prefix + std::to_string(n);
                SCOPED_TRACE(variable);
                const ScriptObject* o = entryFor(p, variable);
                ASSERT_NE(o, nullptr);
                EXPECT_EQ(o->kind, kEntry);
                EXPECT_EQ(o->number("X"), k.x);
                EXPECT_EQ(o->number("Y"), c.firstRowY + 24 * (n - c.firstLine));
                EXPECT_EQ(o->number("W"), k.w);
                EXPECT_EQ(o->number("H"), 24);
                EXPECT_EQ(valueOf(o->keys, "EditMask").value_or(""), k.mask);
                EXPECT_EQ(o->number("EditLen"), k.length);
                EXPECT_EQ(o->number("TabOrder"), int((n - c.firstLine) * 6 + col));
            }
        for (const Column& k : columns) {
            const int x = k.prefix == "Description" ? c.descriptionLabelX : k.x;
            const ScriptObject* label = at(p, kText, x, 171);
            ASSERT_NE(label, nullptr) << k.label;
            EXPECT_EQ(plain(*label), k.label);
            EXPECT_EQ(label->number("FontStyle"), 1);
            EXPECT_EQ(label->number("TextColor"), kWhite);
        }
        // The buttons follow the entries in the tab order.
        for (const ScriptObject* b :
             select(p, [](const ScriptObject& o) { return o.kind == kPushButton; }))
            EXPECT_GE(b->number("TabOrder"), 60) << b->get("Text");
        const ScriptObject* id = textShowing(p, "[PWKDB.StatementTransactions.ID]");
        if (c.hiddenId) {
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(id->number("X"), 944);
            EXPECT_EQ(id->number("Y"), 8);
            EXPECT_EQ(id->number("W"), 50);
            EXPECT_EQ(id->number("H"), 24);
            EXPECT_EQ(id->get("Visible"), "No");
        } else {
            EXPECT_EQ(id, nullptr);
        }
    }
}

struct RecordButtonsCase {
    std::string page;
    int y;
    std::vector<int> xs, tabs; // tabs empty: only their order is fixed
};

TEST_F(PublicationScriptTest, RecordButtonsMoveAddAndDeleteStatementDetails) {
    const std::vector<std::string> captions = {"First", "Prev", "Next", "Last", "Add", "Delete"};
    const std::vector<std::string> actions = {
        "vrnFirst \"PWKDB\" \"StatementDetails\"",
        "vrnPrev \"PWKDB\" \"StatementDetails\"",
        "vrnNext \"PWKDB\" \"StatementDetails\"",
        "vrnLast \"PWKDB\" \"StatementDetails\"",
        "vrnAddRecord \"PWKDB\" \"StatementDetails\"",
        joined({"MessageBox \"Delete Record Request\" \"Do you really want to delete this entire "
                "record?\" \"OK|Cancel\" \"[DelResult]\"",
                "If \"[DelResult]\" \"=\" \"1\"",
                "  vrnDeleteRecord \"PWKDB\" \"StatementDetails\"", "EndIf"})};
    const std::vector<RecordButtonsCase> cases = {
        {"Customer Details", 457, {586, 649, 713, 776, 840, 904}, {14, 15, 16, 17, 18, 43}},
        {"Bank Details", 470, {555, 618, 682, 745, 809, 873}, {10, 11, 12, 13, 14, 35}},
        {"Bank Statement Details", 453, {592, 655, 719, 782, 846, 910}, {60, 61, 62, 63, 64, 65}},
        {"Bank Statement Continued", 453, {592, 655, 719, 782, 846, 910}, {60, 61, 62, 63, 64, 65}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < captions.size(); ++i) {
            SCOPED_TRACE(c.page + " / " + captions[i]);
            const ScriptObject* b = buttonCaptioned(page(c.page), captions[i]);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->number("X"), c.xs[i]);
            EXPECT_EQ(b->number("Y"), c.y);
            EXPECT_EQ(b->number("W"), 60);
            EXPECT_EQ(b->number("H"), 32);
            EXPECT_EQ(b->get("ObjAction"), actions[i]);
            EXPECT_EQ(b->number("TabOrder"), c.tabs[i]);
        }
}

TEST_F(PublicationScriptTest, NavigationAndRecordButtonsShareTheirLook) {
    for (const ScriptPage& p : script_->pages)
        for (const ScriptObject& o : p.objects) {
            const std::string caption = o.get("Text");
            if (o.kind != kPushButton || caption.rfind("Print ", 0) == 0 || caption == "Change...")
                continue;
            SCOPED_TRACE(p.name + " / " + o.get("Text"));
            EXPECT_EQ(o.get("Font"), "Arial");
            EXPECT_EQ(o.number("FontSize"), 9);
            EXPECT_EQ(o.number("FontStyle"), 1);
            EXPECT_EQ(o.number("TextColor"), 33751811);
            EXPECT_EQ(o.number("FillColor"), 45857723);
            EXPECT_EQ(o.number("Align"), 2);
            EXPECT_EQ(o.number("ImageStyle"), 0);
            EXPECT_EQ(o.get("XPTheme"), "Yes");
        }
}

struct FurnitureCase {
    std::string page, step, title;
    int ruleX2, ruleY2, previousX;
    std::string previous, next;
};

TEST_F(PublicationScriptTest, DataAndPrintPagesShareLogoFooterStepTitleAndScreenButtons) {
    const std::vector<FurnitureCase> cases = {
        {"Customer Details", "1.png", "Customer Details", 488, 151, 674, "Welcome Screen",
         "Bank Details"},
        {"Bank Details", "2.png", "Bank Details", 488, 151, 674, "Customer Details",
         "Bank Statement Details"},
        {"Bank Statement Details", "3.png", "Bank  Statement Details", 488, 151, 674,
         "Bank Details", "Bank Statement Continued"},
        {"Bank Statement Continued", "4.png", "Bank Statement Details Continued ", 648, 152, 674,
         "Bank Statement Details", "Print / Preview Bank Statement"},
        {"Print / Preview Bank Statement", "orangecheckmark.png",
         "Print / Preview Bank  Statement ", 608, 152, 783, "Bank Statement Continued", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const ScriptPage& p = page(c.page);
        const ScriptObject* logo = at(p, kPicture, 123, 3);
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->get("FileName"), image("LOGO.png"));
        EXPECT_EQ(logo->number("W"), 750);
        EXPECT_EQ(logo->number("H"), 80);
        EXPECT_EQ(logo->get("PictStyle"), "0");
        EXPECT_EQ(logo->get("Centered"), "Yes");
        EXPECT_EQ(logo->get("Resample"), "Yes");

        const ScriptObject* footer = at(p, kText, 4, 520);
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->number("W"), 992);
        EXPECT_EQ(footer->number("H"), 26);
        EXPECT_EQ(footer->number("FontSize"), 11);
        EXPECT_EQ(footer->number("FontStyle"), 1);
        EXPECT_EQ(footer->number("FillColor"), 12632256);
        EXPECT_NE(footer->get("Text").find("\\qc"), std::string::npos) << "footer not centred";
        EXPECT_FALSE(plain(*footer).empty());

        const ScriptObject* step = at(p, kPicture, 16, 94);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->get("FileName"), image(c.step));
        EXPECT_EQ(step->number("W"), 80);
        EXPECT_EQ(step->number("H"), 80);

        const ScriptObject* title = at(p, kText, 104, 101);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(plain(*title), c.title);
        EXPECT_EQ(title->number("H"), 48);
        EXPECT_EQ(title->number("FontSize"), 24);
        EXPECT_EQ(title->number("FontStyle"), 1);
        EXPECT_EQ(title->number("TextColor"), 65535);

        auto rules = select(p, [](const ScriptObject& o) { return o.kind == kLine; });
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules[0]->number("X1"), 104);
        EXPECT_EQ(rules[0]->number("Y1"), 151);
        EXPECT_EQ(rules[0]->number("X2"), c.ruleX2);
        EXPECT_EQ(rules[0]->number("Y2"), c.ruleY2);
        EXPECT_EQ(rules[0]->number("LineColor"), kWhite);
        EXPECT_EQ(rules[0]->number("LineWidth"), 4);
        EXPECT_EQ(rules[0]->number("LineStyle"), 2);

        const ScriptObject* previous = buttonCaptioned(p, "Previous Screen");
        ASSERT_NE(previous, nullptr);
        EXPECT_EQ(previous->number("X"), c.previousX);
        EXPECT_EQ(previous->number("Y"), 108);
        EXPECT_EQ(previous->number("W"), 152);
        EXPECT_EQ(previous->number("H"), 32);
        EXPECT_EQ(previous->get("Hint"), "View Previous Screen");
        EXPECT_EQ(previous->get("ObjAction"), "GotoPage \"" + c.previous + "\"");

        const ScriptObject* next = buttonCaptioned(p, "Next Screen");
        if (c.next.empty()) {
            EXPECT_EQ(next, nullptr);
            continue;
        }
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->number("X"), 836);
        EXPECT_EQ(next->number("Y"), 108);
        EXPECT_EQ(next->number("W"), 128);
        EXPECT_EQ(next->number("H"), 32);
        EXPECT_EQ(next->get("Hint"), "View Next Screen");
        EXPECT_EQ(next->get("ObjAction"), "GotoPage \"" + c.next + "\"");
    }
}

TEST_F(PublicationScriptTest, WelcomePageShowsDateVersionDisclaimerAndStartPicture) {
    struct TextCase {
        std::string name;
        int x, y, w, h, size, colour;
        bool centred;
        std::string text;
    };
    const std::vector<TextCase> texts = {
        {"TextWelcomeDate", 0, 21, 1000, 48, 24, kWhite, true, "[DateLong]"},
        {"TextSoftwareVersion", 155, 267, 688, 40, 14, 65535, true,
         "Software Version: [PubVersion]"},
        {"Text5", 0, 117, 1000, 72, 36, kWhite, true, "Welcome"},
        {"Disclaimer", 154, 330, 710, 79, 11, kWhite, false,
         "Product Disclaimer: This program is intended for entertainment purposes only. This "
         "software program should not be used in fraudently activities in order to defraud "
         "financial institutions. Tollbury is not responsible for any illegal activities "
         "performed with this software."},
    };
    const ScriptPage& p = page("Welcome Screen");
    EXPECT_EQ(p.objects.size(), 7u);
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        const ScriptObject* o = p.find(c.name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, kText);
        EXPECT_EQ(o->number("X"), c.x);
        EXPECT_EQ(o->number("Y"), c.y);
        EXPECT_EQ(o->number("W"), c.w);
        EXPECT_EQ(o->number("H"), c.h);
        EXPECT_EQ(o->number("FontSize"), c.size);
        EXPECT_EQ(o->number("TextColor"), c.colour);
        EXPECT_EQ(plain(*o), c.text);
        EXPECT_EQ(o->get("Text").find("\\qc") != std::string::npos, c.centred);
    }
    const std::string disclaimer = p.find("Disclaimer")->get("Text");
    EXPECT_NE(disclaimer.find("\\b Product Disclaimer:\\b0 "), std::string::npos)
        << "only the heading of the disclaimer is bold";

    const ScriptObject* footer = p.find("Text1");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->number("X"), 4);
    EXPECT_EQ(footer->number("Y"), 520);
    const ScriptObject* logo = p.find("Picture1");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->get("FileName"), image("LOGO.png"));
    EXPECT_EQ(logo->number("X"), 122);
    EXPECT_EQ(logo->number("Y"), 198);

    const ScriptObject* start = p.find("StartButton");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, kPicture);
    EXPECT_EQ(start->get("FileName"), image("startbutton.png"));
    EXPECT_EQ(start->number("X"), 386);
    EXPECT_EQ(start->number("Y"), 413);
    EXPECT_EQ(start->number("W"), 250);
    EXPECT_EQ(start->number("H"), 70);
    EXPECT_EQ(start->get("Hint"), "Create a Bank Statement");
    EXPECT_EQ(start->get("ObjAction"), "GotoPage \"Customer Details\"");
}

TEST_F(PublicationScriptTest, DetailPagesCarryHiddenRecordKeyAndSectionHeadings) {
    struct Case {
        std::string page;
        std::vector<std::tuple<std::string, int, int>> headings;
    };
    const std::vector<Case> cases = {
        {"Customer Details", {{"Customer Details:", 104, 167}, {"Activity Summary:", 577, 167}}},
        {"Bank Details", {{"Bank Details:", 104, 167}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const ScriptPage& p = page(c.page);
        for (const auto& [text, x, y] : c.headings) {
            const ScriptObject* h = textShowing(p, text);
            ASSERT_NE(h, nullptr) << text;
            EXPECT_EQ(h->number("X"), x);
            EXPECT_EQ(h->number("Y"), y);
            EXPECT_EQ(h->number("FontSize"), 12);
            EXPECT_EQ(h->number("FontStyle"), 1);
            EXPECT_EQ(h->number("TextColor"), kWhite);
            EXPECT_EQ(h->number("FillColor"), 0);
        }
        const ScriptObject* label = textShowing(p, "ID:");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->number("X"), 752);
        EXPECT_EQ(label->number("Y"), 94);
        EXPECT_EQ(label->get("Visible"), "No");
        const ScriptObject* id = textShowing(p, "[PWKDB.StatementDetails.ID]");
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->number("X"), 927);
        EXPECT_EQ(id->number("Y"), 88);
        EXPECT_EQ(id->number("W"), 50);
        EXPECT_EQ(id->number("H"), 24);
        EXPECT_EQ(id->get("Visible"), "No");
    }
}

TEST_F(PublicationScriptTest, BankLogoShowsTheFieldVariableAndChangeAsksForAFile) {
    const ScriptPage& p = page("Bank Details");
    const ScriptObject* logo = p.find("BankLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->kind, kPicture);
    EXPECT_EQ(logo->number("X"), 553);
    EXPECT_EQ(logo->number("Y"), 233);
    EXPECT_EQ(logo->number("W"), 300);
    EXPECT_EQ(logo->number("H"), 125);
    EXPECT_EQ(logo->get("FileName"), "[PWKDB.StatementDetails.BankLogo]");
    EXPECT_EQ(logo->get("PictStyle"), "2");
    EXPECT_EQ(logo->get("Centered"), "Yes");
    EXPECT_EQ(logo->number("FillColor"), kWhite);
    EXPECT_EQ(logo->number("LineWidth"), 1);
    EXPECT_EQ(logo->number("TabOrder"), 34);
    const ScriptObject* label = at(p, kText, 554, 211);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(plain(*label), "Bank Logo:");

    const ScriptObject* change = p.find("PBLogoChange");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->get("Text"), "Change...");
    EXPECT_EQ(change->number("X"), 857);
    EXPECT_EQ(change->number("Y"), 233);
    EXPECT_EQ(change->number("W"), 74);
    EXPECT_EQ(change->number("H"), 24);
    EXPECT_EQ(change->number("TabOrder"), 9);
    EXPECT_EQ(valueLines(change->get("ObjAction")),
              (std::vector<std::string>{
                  "FileOpenBox \"Select a Picture\" "
                  "\"Graphics Files|*.bmp;*.gif;*.jpg;*.tif;*.png;*.pcx;*.ico\" \"\" \"[FName]\" "
                  "\"\"",
                  "If \"[FName]\" \"<>\" \"\"",
                  "  SetVar \"[PWKDB.StatementDetails.BankLogo]\" \"[FName]\"", "EndIf"}));

    const ScriptObject* help = at(p, kText, 552, 368);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->number("W"), 376);
    EXPECT_EQ(help->number("H"), 80);
    EXPECT_EQ(help->number("FontSize"), 10);
    EXPECT_EQ(help->number("FontStyle"), 1);
    EXPECT_EQ(help->number("TextColor"), kWhite);
    EXPECT_EQ(help->number("FillColor"), 45857723);
    EXPECT_EQ(plain(*help),
              "In order to add your own banks logo to the bank statement, click the change "
              "button and browse for the file on your PC. The program will load .png, .jpg, and "
              ".gif image file types. The current temporary logo is 128 x 128 pixels in size.");
}

TEST_F(PublicationScriptTest, PrintButtonsPreviewTheThreeReportsFromTheProjectFolder) {
    struct Case {
        std::string caption;
        int x, w;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"Print Bank Statement Cover Page", 79, 288, "PenwickDEMO.dbr"},
        {"Print Bank Activity Page", 399, 240, "StatementDetailsDEMO.dbr"},
        {"Print Cntnd. Bank Activity Page ", 671, 264, "StatementDetailsCntndDEMO.dbr"},
    };
    const ScriptPage& p = page("Print / Preview Bank Statement");
    const ScriptObject* printer = at(p, kPicture, 376, 132);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->get("FileName"), image("printer2.png"));
    EXPECT_EQ(printer->number("W"), 300);
    EXPECT_EQ(printer->number("H"), 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const ScriptObject* b = buttonCaptioned(p, c.caption);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->number("X"), c.x);
        EXPECT_EQ(b->number("Y"), 440);
        EXPECT_EQ(b->number("W"), c.w);
        EXPECT_EQ(b->number("H"), 40);
        EXPECT_EQ(b->number("FontSize"), 11);
        EXPECT_EQ(b->number("FontStyle"), 1);
        EXPECT_EQ(b->number("TextColor"), 0);
        EXPECT_EQ(b->number("FillColor"), 12632256);
        EXPECT_EQ(b->get("ObjAction"), "vrnPreviewReport \"PWKDB\" \"" + projectFolder() +
                                           separator() + c.report +
                                           "\" \"DisplayMode=100%;InitialPage=1\"");
    }
}

TEST_F(PublicationScriptTest, RichTextsAgreeWithTheirFontSizeAndColour) {
    for (const ScriptPage& p : script_->pages)
        for (const ScriptObject& o : p.objects) {
            if (o.kind != kText)
                continue;
            SCOPED_TRACE(p.name + " / " + o.get("Name"));
            const std::string rtf = o.get("Text");
            EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
            EXPECT_NE(rtf.find("\\fs" + std::to_string(2 * o.number("FontSize"))),
                      std::string::npos);
            const int c = o.number("TextColor");
            const std::string colour = "\\red" + std::to_string(c & 255) + "\\green" +
                                       std::to_string((c >> 8) & 255) + "\\blue" +
                                       std::to_string((c >> 16) & 255) + ";";
            EXPECT_NE(rtf.find(colour), std::string::npos);
        }
}

TEST_F(PublicationScriptTest, EveryPictureItemIsADrawnImageInTheProjectFolder) {
    const std::string prefix = image("");
    std::vector<std::string> referenced = {*valueOf(script_->header, "AlertBoxImage"),
                                           *valueOf(script_->header, "MsgBoxImage"),
                                           *valueOf(script_->header, "ExitBoxImage")};
    for (const ScriptPage& p : script_->pages) {
        referenced.push_back(*valueOf(p.keys, "PageWallPaper"));
        for (const ScriptObject& o : p.objects)
            if (o.kind == kPicture && o.get("FileName").front() != '[')
                referenced.push_back(o.get("FileName"));
    }
    std::set<std::string> files;
    for (const std::string& item : referenced) {
        ASSERT_EQ(item.rfind(prefix, 0), 0u) << item << " is not in " << prefix;
        const std::string file = item.substr(prefix.size());
        EXPECT_TRUE(
            QFileInfo::exists(QDir(KX_TEST_IMAGE_DIR).filePath(QString::fromStdString(file))))
            << file << " was not drawn";
        files.insert(file);
    }
    // Every drawn picture but the splash (named by the package itself) is used.
    EXPECT_EQ(files,
              (std::set<std::string>{"alert2.png", "questionmark.png", "background.png", "LOGO.png",
                                     "startbutton.png", "1.png", "2.png", "3.png", "4.png",
                                     "printer2.png", "orangecheckmark.png"}));
}

} // namespace
