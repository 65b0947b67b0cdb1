// The statement application's script as built: transaction pages, buttons,
// the furniture every page shares, pictures and rich texts, checked against
// the application's fixed layout.
#include "tests/app/PublicationScriptFixture.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace kx::test::script;

// Its own suite name: gtest keeps one fixture class per suite.
class PublicationPageObjectsTest : public PublicationScriptTest {};

// One transaction page's layout: which ten statement lines it shows, the Y of its first entry row,
// where its Description heading sits, and whether it holds the hidden ID text.
struct TransactionPageCase {
    std::string page;
    int firstLine, firstRowY, descriptionLabelX;
    bool hiddenId;
};

// Checks both transaction pages: ten lines of six column entries bound to numbered
// StatementTransactions fields, their headings at Y 171, tab order running row by row before the
// buttons, and the hidden ID only on the first page.
TEST_F(PublicationPageObjectsTest, TransactionPagesHoldSixtyEntriesBoundToTheirLines) {
    struct Column {
        std::string prefix, label;
        int x, w;
        std::string mask;
        int length;
    };
    // Columns are in left-to-right and tab order; a column's index here, plus six times its row,
    // gives each entry's TabOrder. Only the date column has an edit mask, and its length of 5
    // matches that mask.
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
        // Ten rows of six columns make 60, so any entry outside the checked grid fails this count.
        EXPECT_EQ(select(p, [](const ScriptObject& o) { return o.kind == kEntry; }).size(), 60u);
        // Each row is named by its statement line number n, which becomes the variable's numeric
        // suffix.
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
                // A missing EditMask counts as empty, which every column except the date expects.
                EXPECT_EQ(valueOf(o->keys, "EditMask").value_or(""), k.mask);
                EXPECT_EQ(o->number("EditLen"), k.length);
                EXPECT_EQ(o->number("TabOrder"), int((n - c.firstLine) * 6 + col));
            }
        for (const Column& k : columns) {
            // Only the Description heading may stand apart from its entries: at 256 against 248 on
            // the details page. Every other heading shares its column's X.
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
        // The record key text, found by the bracketed variable it shows, must exist hidden in the
        // top right corner on the details page and not at all on the continued page.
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

// Where one page puts its six record buttons: one shared Y, plus one X and one TabOrder per
// caption, both in caption order.
struct RecordButtonsCase {
    std::string page;
    int y;
    std::vector<int> xs, tabs; // tabs empty: only their order is fixed
};

// Checks that four pages each carry the same six StatementDetails record buttons, in one row at
// page-specific positions and with page-specific tab orders.
TEST_F(PublicationPageObjectsTest, RecordButtonsMoveAddAndDeleteStatementDetails) {
    const std::vector<std::string> captions = {"First", "Prev", "Next", "Last", "Add", "Delete"};
    // Indexed in step with captions. Delete's action is a multi-line script joined into one value:
    // it stores the confirmation answer in [DelResult] and deletes only when that equals 1.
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
    // On the two transaction pages the buttons take tab orders 60 to 65, right after the 60
    // entries checked in the test above.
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
            // On the two detail pages, Delete's tab order jumps past the other page objects (to 43
            // and 35) instead of following Add.
            EXPECT_EQ(b->number("TabOrder"), c.tabs[i]);
        }
}

// Every push button in the script, except the print buttons and the Change... button, must share
// one font, colour set, alignment and theme.
TEST_F(PublicationPageObjectsTest, NavigationAndRecordButtonsShareTheirLook) {
    for (const ScriptPage& p : script_->pages)
        for (const ScriptObject& o : p.objects) {
            const std::string caption = o.get("Text");
            // rfind at position 0 is a prefix test, so any caption starting with "Print " is
            // skipped; those buttons and Change... have their own looks checked in other tests.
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

// The per-page parts of the shared furniture: the step picture, the title text, the end point of
// the rule under the title, Previous Screen's X, and the pages both screen buttons go to. An empty
// next means the page has no Next Screen.
struct FurnitureCase {
    std::string page, step, title;
    int ruleX2, ruleY2, previousX;
    std::string previous, next;
};

// Checks the logo, footer, step picture, title, underline rule and Previous/Next Screen buttons
// that the four data pages and the print page have in common.
TEST_F(PublicationPageObjectsTest, DataAndPrintPagesShareLogoFooterStepTitleAndScreenButtons) {
    // Titles are compared exactly as shown, so their doubled and trailing spaces are part of the
    // expectation.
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
        // Objects are located by kind and top-left corner, so a moved logo fails here before any
        // of its other properties are checked.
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
        // Centring is a paragraph setting inside the rich text, so it is looked for in the raw
        // Text value rather than in the plain text.
        EXPECT_NE(footer->get("Text").find("\\qc"), std::string::npos) << "footer not centred";
        EXPECT_FALSE(plain(*footer).empty());

        const ScriptObject* step = at(p, kPicture, 16, 94);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->get("FileName"), image(c.step));
        EXPECT_EQ(step->number("W"), 80);
        EXPECT_EQ(step->number("H"), 80);

        const ScriptObject* title = at(p, kText, 104, 101);
        ASSERT_NE(title, nullptr);
        // The title is compared as plain text, while its size and colour come from the object's
        // own keys.
        EXPECT_EQ(plain(*title), c.title);
        EXPECT_EQ(title->number("H"), 48);
        EXPECT_EQ(title->number("FontSize"), 24);
        EXPECT_EQ(title->number("FontStyle"), 1);
        EXPECT_EQ(title->number("TextColor"), 65535);

        // There must be exactly one line object per page, so a second rule or a missing one fails
        // before its coordinates are read.
        auto rules = select(p, [](const ScriptObject& o) { return o.kind == kLine; });
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules[0]->number("X1"), 104);
        EXPECT_EQ(rules[0]->number("Y1"), 151);
        EXPECT_EQ(rules[0]->number("X2"), c.ruleX2);
        EXPECT_EQ(rules[0]->number("Y2"), c.ruleY2);
        EXPECT_EQ(rules[0]->number("LineColor"), kWhite);
        EXPECT_EQ(rules[0]->number("LineWidth"), 4);
        EXPECT_EQ(rules[0]->number("LineStyle"), 2);

        // Previous Screen sits further right on the print page (783) than on the data pages (674).
        const ScriptObject* previous = buttonCaptioned(p, "Previous Screen");
        ASSERT_NE(previous, nullptr);
        EXPECT_EQ(previous->number("X"), c.previousX);
        EXPECT_EQ(previous->number("Y"), 108);
        EXPECT_EQ(previous->number("W"), 152);
        EXPECT_EQ(previous->number("H"), 32);
        EXPECT_EQ(previous->get("Hint"), "View Previous Screen");
        EXPECT_EQ(previous->get("ObjAction"), "GotoPage \"" + c.previous + "\"");

        const ScriptObject* next = buttonCaptioned(p, "Next Screen");
        // The print page is the last page: it must have no Next Screen, and the loop moves on
        // without checking one.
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

// Checks the welcome page's exact content: four texts by name, the footer, the logo placed lower
// than on other pages, and a picture that acts as the start button.
TEST_F(PublicationPageObjectsTest, WelcomePageShowsDateVersionDisclaimerAndStartPicture) {
    struct TextCase {
        std::string name;
        int x, y, w, h, size, colour;
        bool centred;
        std::string text;
    };
    // The centred flag is expected false only for the disclaimer.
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
    // Four texts, the footer, the logo and the start picture make seven objects, so any extra
    // object fails this count.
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
        // Compares the presence of the centring control word with the expected flag, so an
        // unwanted centring fails just like a missing one.
        EXPECT_EQ(o->get("Text").find("\\qc") != std::string::npos, c.centred);
    }
    // Getting here means the ASSERT in the loop found Disclaimer, so this lookup does not return
    // null.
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

// Checks the section headings on the two detail pages, and the hidden ID label and ID text that
// carry the current StatementDetails record key.
TEST_F(PublicationPageObjectsTest, DetailPagesCarryHiddenRecordKeyAndSectionHeadings) {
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
        // Each heading tuple holds the text, then X, then Y.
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
        // The label and the key text are both hidden; they are found by the text they show, not by
        // object name.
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

// Checks the bank logo picture bound to a StatementDetails field, its heading, the Change...
// button that picks a new file, and the help text under it.
TEST_F(PublicationPageObjectsTest, BankLogoShowsTheFieldVariableAndChangeAsksForAFile) {
    const ScriptPage& p = page("Bank Details");
    const ScriptObject* logo = p.find("BankLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->kind, kPicture);
    EXPECT_EQ(logo->number("X"), 553);
    EXPECT_EQ(logo->number("Y"), 233);
    EXPECT_EQ(logo->number("W"), 300);
    EXPECT_EQ(logo->number("H"), 125);
    // The file name is the bracketed field variable, so the picture shows whatever path the
    // current record stores.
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
    // The action is split into its lines with valueLines: a file dialog stores the choice in
    // [FName], and the field is set only when [FName] is not empty, so cancelling keeps the stored
    // logo.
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

// Checks the printer picture and the three print buttons on the print page; each button previews
// its own report file from the project folder.
TEST_F(PublicationPageObjectsTest, PrintButtonsPreviewTheThreeReportsFromTheProjectFolder) {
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
    // The buttons share Y, height, font and colours, and differ only in X, width and report.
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
        // The expected path is built from projectFolder() and separator() instead of a fixed
        // string, so it follows wherever the project folder is.
        EXPECT_EQ(b->get("ObjAction"), "vrnPreviewReport \"PWKDB\" \"" + projectFolder() +
                                           separator() + c.report +
                                           "\" \"DisplayMode=100%;InitialPage=1\"");
    }
}

// For every text object in the script, the rich text must start as RTF and contain the font size
// and text colour that the object's keys declare.
TEST_F(PublicationPageObjectsTest, RichTextsAgreeWithTheirFontSizeAndColour) {
    for (const ScriptPage& p : script_->pages)
        for (const ScriptObject& o : p.objects) {
            if (o.kind != kText)
                continue;
            SCOPED_TRACE(p.name + " / " + o.get("Name"));
            const std::string rtf = o.get("Text");
            EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
            // RTF gives font size in half points, so a FontSize of 9 must appear as \fs18.
            EXPECT_NE(rtf.find("\\fs" + std::to_string(2 * o.number("FontSize"))),
                      std::string::npos);
            const int c = o.number("TextColor");
            // TextColor holds red in its low byte, green in the next byte and blue in the third;
            // e.g. 258 must appear as \red2\green1\blue0; in the colour table.
            const std::string colour = "\\red" + std::to_string(c & 255) + "\\green" +
                                       std::to_string((c >> 8) & 255) + "\\blue" +
                                       std::to_string((c >> 16) & 255) + ";";
            EXPECT_NE(rtf.find(colour), std::string::npos);
        }
}

// Every literal picture path in the script must sit under the image prefix and exist as a drawn
// file; that covers header dialog images, page wallpapers and picture objects. The set of files
// used must equal the listed set.
TEST_F(PublicationPageObjectsTest, EveryPictureItemIsADrawnImageInTheProjectFolder) {
    // Used as the prefix that every referenced path must start with.
    const std::string prefix = image("");
    std::vector<std::string> referenced = {*valueOf(script_->header, "AlertBoxImage"),
                                           *valueOf(script_->header, "MsgBoxImage"),
                                           *valueOf(script_->header, "ExitBoxImage")};
    for (const ScriptPage& p : script_->pages) {
        referenced.push_back(*valueOf(p.keys, "PageWallPaper"));
        // File names starting with '[' are field variables resolved while the program runs, like
        // the bank logo, so they have no file to check.
        for (const ScriptObject& o : p.objects)
            if (o.kind == kPicture && o.get("FileName").front() != '[')
                referenced.push_back(o.get("FileName"));
    }
    std::set<std::string> files;
    for (const std::string& item : referenced) {
        // ASSERT stops the test at the first path outside the prefix, because cutting the prefix
        // off such a path would yield a meaningless file name.
        ASSERT_EQ(item.rfind(prefix, 0), 0u) << item << " is not in " << prefix;
        const std::string file = item.substr(prefix.size());
        EXPECT_TRUE(
            QFileInfo::exists(QDir(KX_TEST_IMAGE_DIR).filePath(QString::fromStdString(file))))
            << file << " was not drawn";
        // Kept in a set so that a file used on several pages counts once in the comparison below.
        files.insert(file);
    }
    // Every drawn picture but the splash (named by the package itself) is used.
    EXPECT_EQ(files,
              (std::set<std::string>{"alert2.png", "questionmark.png", "background.png", "LOGO.png",
                                     "startbutton.png", "1.png", "2.png", "3.png", "4.png",
                                     "printer2.png", "orangecheckmark.png"}));
}

} // namespace
