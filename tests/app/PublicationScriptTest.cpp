// The statement application's script as built: its bytes, header, menus,
// pages and the keys, fields and lists of its page objects.
#include "tests/app/PublicationScriptFixture.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace kx::test::script;

// Checks the raw lines rather than the parsed tree. Each line must be a marker or Key=Value with a
// non-empty key, none may start indented, and every byte must be printable ASCII except 0xB6,
// which may stand only after the first '='.
TEST_F(PublicationScriptTest, LinesEndInCrLfAndOnlyValuesHoldTheLineSeparatorByte) {
    std::string error;
    // splitLines fails on a lone CR or LF or a final line without CR LF. The ASSERT stops the test
    // there, before any per-line check runs.
    auto lines = kx::test::splitLines(*bytes_, &error);
    ASSERT_TRUE(lines) << error;
    size_t separators = 0;
    for (size_t n = 0; n < lines->size(); ++n) {
        const std::string& line = (*lines)[n];
        // The first '=' splits key from value. Requiring eq > 0 rejects a line such as "=x" whose
        // key is empty.
        const size_t eq = line.find('=');
        // These three markers are the only lines allowed to stand without an '='.
        const bool marker = line == "MenuBegin" || line == "MenuEnd" || line == "MasterPage";
        EXPECT_TRUE(marker || (eq != std::string::npos && eq > 0))
            << "line " << n + 1 << " is neither a marker nor Key=Value: " << line;
        EXPECT_FALSE(!line.empty() && (line[0] == ' ' || line[0] == '\t'))
            << "line " << n + 1 << " is indented";
        for (size_t i = 0; i < line.size(); ++i) {
            // The cast to unsigned char makes bytes from 0x80 up compare as 128..255 instead of as
            // negative values.
            const auto c = static_cast<unsigned char>(line[i]);
            if (c == 0xB6) {
                ++separators;
                // The separator must come after the first '=', that is, inside a value. On a
                // marker line eq is npos, so any 0xB6 there fails.
                EXPECT_TRUE(eq != std::string::npos && i > eq)
                    << "0xB6 outside a value on line " << n + 1;
            } else {
                // 0x20..0x7E is printable ASCII. Tabs, other control bytes and any high byte other
                // than 0xB6 are reported with a 1-based line and column.
                EXPECT_TRUE(c >= 0x20 && c <= 0x7E)
                    << "byte " << int(c) << " on line " << n + 1 << " column " << i + 1;
            }
        }
    }
    // Without this floor the per-byte checks would also pass on a script whose multi-line values
    // were not joined with 0xB6 at all.
    EXPECT_GT(separators, 100u);
    // The shipped application's script has this many lines: a key or object
    // lost or added shows here first.
    EXPECT_EQ(lines->size(), 5705u);
}

// The header is compared key by key and in order, so a reordered key fails even when the set of
// keys is unchanged.
TEST_F(PublicationScriptTest, HeaderKeysAndDialogTextsStandInOrder) {
    // These are the startup action's lines before joining with 0xB6. The empty string leaves a
    // blank line between the two groups, so the joined value holds two separators in a row.
    const std::vector<std::string> startup = {
        ".Load programs database",
        "vrnOpenAccessDatabase \"PWKDB\" \"[PubDir]PenwickDB.mdb\" \"" + kPassword + "\"",
        "",
        ".Load Customer and Bank Transactions Tables",
        "vrnOpenTable \"PWKDB\" \"StatementDetails\" \"\"",
        "vrnOpenTable \"PWKDB\" \"StatementTransactions\" \"\""};
    // Image paths come from image(), so they follow the project folder and its separator rather
    // than a fixed path.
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
    // The size is asserted first so the index loop below never reads past either list.
    ASSERT_EQ(script_->header.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script_->header[i].first, expected[i].first) << "header key " << i;
        // The failure message names the key, so a wrong value is reported under the key it belongs
        // to.
        EXPECT_EQ(script_->header[i].second, expected[i].second) << expected[i].first;
    }
}

// Every occurrence in the raw bytes is counted; the search resumes at at+1, so overlapping ones
// count too. Exactly one is expected, and it must sit in the startup action's database call.
TEST_F(PublicationScriptTest, DatabasePasswordStandsOnlyInTheStartupAction) {
    // A very short password could occur by chance inside other text and spoil the count of one, so
    // the test refuses to run with one.
    ASSERT_GE(kPassword.size(), 4u) << "a password this short cannot be told from other text";
    size_t count = 0;
    for (size_t at = bytes_->find(kPassword); at != std::string::npos;
         at = bytes_->find(kPassword, at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    // The second line of the startup action (index 1) is the vrnOpenAccessDatabase call, and its
    // last quoted argument is the password.
    const auto startup = valueLines(*valueOf(script_->header, "StartupAction"));
    ASSERT_GE(startup.size(), 2u);
    // The quotes on both sides make sure the whole argument is the password, not some longer
    // string that merely contains it.
    EXPECT_NE(startup[1].find("\"" + kPassword + "\""), std::string::npos);
}

// One expected heading: its MenuName and MenuText, and for each item its name, text and action.
struct MenuCase {
    std::string name, text;
    std::vector<std::tuple<std::string, std::string, std::string>> items; // name, text, action
};

// Headings and items are compared in order. Each item must hold exactly five keys in a fixed
// sequence, and menus are only two levels deep.
TEST_F(PublicationScriptTest, MenuTreeHasThreeHeadingsWithTheirItems) {
    // An empty action marks an item whose action is a web link; such actions are checked only by
    // their prefix below.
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
        // A heading holds exactly these two keys and nothing else.
        EXPECT_EQ(heading.keys,
                  (KeyList{{"MenuName", menus[h].name}, {"MenuText", menus[h].text}}));
        ASSERT_EQ(heading.items.size(), menus[h].items.size()) << menus[h].name;
        for (size_t i = 0; i < heading.items.size(); ++i) {
            const auto& item = heading.items[i];
            const auto& [name, text, action] = menus[h].items[i];
            SCOPED_TRACE(name);
            // Item keys are checked by position: MenuName, MenuText, MenuState "3", MenuKey "0",
            // then MenuAction.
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
                // rfind with start 0 tests only the prefix. The action must begin with
                // InternetLink and a quoted address starting with "http".
                EXPECT_EQ(got.rfind("InternetLink \"http", 0), 0u) << got;
            }
        }
    }
    // Index 2 is the Help heading. Its first item, Support Request, must link to an address ending
    // in contact.php.
    const auto& help = script_->menus[2].items;
    EXPECT_NE(valueOf(help[0].keys, "MenuAction")->find("contact.php\""), std::string::npos);
}

TEST_F(PublicationScriptTest, SixPagesWithTheSamePageKeys) {
    // The MasterPage marker line must be present in the script.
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
        // Every page has the same eight keys in this order. Only the first page adds its enter and
        // exit actions, after them.
        KeyList expected = pageKeys;
        if (i == 0) {
            // On entry the first page hides the navigation and help headings; on leaving it shows
            // them again. The two calls of each action are joined by 0xB6.
            expected.push_back({"PgEnterAction", "HideMenuItem \"MenuHeadingScreenNavgtn\"\xB6"
                                                 "HideMenuItem \"MenuHelp\""});
            expected.push_back({"PgExitAction", "ShowMenuItem \"MenuHeadingScreenNavgtn\"\xB6"
                                                "ShowMenuItem \"MenuHelp\""});
        }
        EXPECT_EQ(p.keys, expected) << p.name;
    }
}

// For each kind, one cursor k walks the object's keys alongside the expected list. A required key
// must be next, an optional one is passed over when absent, and keys left at the end are extras.
// For example, a picture without Hint meets FileName at "Hint?", keeps k and goes on.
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
            // insert().second is false when the name is already used on this page. The set is
            // rebuilt for each page, so names need to be unique only within a page.
            EXPECT_TRUE(names.insert(name).second) << "name used twice";
            auto kind = order.find(o.kind);
            // ASSERT ends the test at the first object of an unknown kind, since there is no
            // expected order to check it against.
            ASSERT_NE(kind, order.end()) << "unknown ObjectType " << o.kind;
            size_t k = 0;
            for (const std::string& want : kind->second) {
                const bool optional = want.back() == '?';
                // The trailing '?' is stripped, so "Hint?" is looked for as "Hint".
                std::string key = optional ? want.substr(0, want.size() - 1) : want;
                // Text objects hold either FillMode or Visible at this place. Whichever stands is
                // accepted and consumed, but one of the two must be there.
                if (want == "FillMode|Visible") {
                    ASSERT_LT(k, o.keys.size());
                    EXPECT_TRUE(o.keys[k].first == "FillMode" || o.keys[k].first == "Visible")
                        << o.keys[k].first;
                    ++k;
                    continue;
                }
                // When a required key is missing, k does not advance, so the next expected key is
                // compared with the same actual key. One misplaced key can therefore report
                // several failures.
                if (k < o.keys.size() && o.keys[k].first == key) {
                    ++k;
                } else {
                    EXPECT_TRUE(optional) << "key " << key << " missing or out of order";
                }
            }
            // Fails when keys remain after the expected list, for example an unknown key or one
            // that stands later than its place; the message names the first of them.
            EXPECT_EQ(k, o.keys.size())
                << "keys left over, first: " << (k < o.keys.size() ? o.keys[k].first : "");
            // Line objects are placed by X1..Y2 and have no Anchor in their key order, so only the
            // other kinds are checked for Anchor "0".
            if (o.kind != kLine) {
                EXPECT_EQ(o.get("Anchor"), "0");
            }
        }
    }
}

// After sorting, the value at position i must equal i. Orders 2,0,1 sort to 0,1,2 and pass; 0,1,1
// (a duplicate) or 0,2 (a gap) fail.
TEST_F(PublicationScriptTest, TabOrdersNumberEachPageFromZeroWithoutGaps) {
    for (const ScriptPage& p : script_->pages) {
        std::vector<int> tabs;
        for (const ScriptObject& o : p.objects)
            tabs.push_back(o.number("TabOrder"));
        std::sort(tabs.begin(), tabs.end());
        // ASSERT stops at the first bad value, so only the first gap or duplicate of a page is
        // reported.
        for (size_t i = 0; i < tabs.size(); ++i)
            ASSERT_EQ(tabs[i], int(i)) << p.name;
    }
}

// One expected field: its label text and place, the object's name, place and size, the database
// column, the edit mask and length, and the tab order. A length of 0 marks a list instead of an
// entry.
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
    // Labels stand 20 or 21 pixels above their fields, mostly at the same x. Lists are 25 high and
    // entries 24. On the bank page the object names differ from their columns, e.g. BankAcctName
    // binds BankAccountName.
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
        // length doubles as the kind switch: non-zero expects an entry object, zero a list.
        EXPECT_EQ(o->kind, c.length ? kEntry : kList);
        EXPECT_EQ(o->number("X"), c.x);
        EXPECT_EQ(o->number("Y"), c.y);
        EXPECT_EQ(o->number("W"), c.w);
        EXPECT_EQ(o->number("H"), c.h);
        // Every field binds to a column of the StatementDetails table, under the database alias
        // that the startup action opens.
        EXPECT_EQ(o->get("VarName"), "[PWKDB.StatementDetails." + c.column + "]");
        EXPECT_EQ(o->number("TabOrder"), c.tab);
        if (c.length) {
            EXPECT_EQ(o->number("EditLen"), c.length);
            // An absent EditMask counts as "", so a field whose case has no mask must have none in
            // the script.
            EXPECT_EQ(valueOf(o->keys, "EditMask").value_or(""), c.mask);
        } else {
            EXPECT_EQ(o->get("Sorted"), "Yes");
            EXPECT_EQ(o->get("VarType"), "0");
        }
        // The label is found by kind and exact position, and it must be the only text object
        // standing there.
        const ScriptObject* label = at(p, kText, c.labelX, c.labelY);
        ASSERT_NE(label, nullptr) << "no label at " << c.labelX << "," << c.labelY;
        EXPECT_EQ(plain(*label), c.label);
        // All labels share height 16, font size 9, FontStyle 1 and white text.
        EXPECT_EQ(label->number("H"), 16);
        EXPECT_EQ(label->number("FontSize"), 9);
        EXPECT_EQ(label->number("FontStyle"), 1);
        EXPECT_EQ(label->number("TextColor"), kWhite);
    }
}

// Applies to every entry object on every page, including any not listed in the field cases above.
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
    // This checks the expected list itself: 50 states, the district and five territories make 56.
    ASSERT_EQ(states.size(), 56u);
    const ScriptPage& p = page("Customer Details");
    const ScriptObject* stateList = p.find("CmboStateofResidence");
    ASSERT_NE(stateList, nullptr);
    // The list's Text key holds its entries joined by 0xB6. The comparison is in order, so the
    // district and the territories must stay after Wyoming.
    EXPECT_EQ(valueLines(stateList->get("Text")), states);
    const ScriptObject* typeList = p.find("CmboOvrDrftAcctType");
    ASSERT_NE(typeList, nullptr);
    // These entries stand in a fixed order that is not alphabetical, so a writer that sorted them
    // would fail here.
    EXPECT_EQ(valueLines(typeList->get("Text")),
              (std::vector<std::string>{"Checking", "Savings", "Money Market"}));
}

} // namespace
