// Reading publication scripts: the file layout, command lines, variables,
// edit masks and the RTF subset.
#include "player/EditMask.h"
#include "player/ItemStore.h"
#include "player/PubScript.h"
#include "player/RtfText.h"
#include "player/ScriptCommand.h"
#include "player/Variables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx::player;

namespace {

// Scripts on disk end their lines with CR LF, so the cases are written with plain \n and converted
// here before parsing. A text that already holds \r\n would end up with \r\r\n.
QByteArray crlf(const char* text) {
    QByteArray b(text);
    b.replace("\n", "\r\n");
    return b;
}

} // namespace

// One script covers every section in turn: header keys, a nested menu, the master page, two pages
// with objects, and a subroutine. Lookups ignore case: "title" finds Title, "first" finds First,
// and SUB1 and sub1 find Sub1.
TEST(PubScriptTest, ReadsHeaderMenuPagesObjectsAndSubroutines) {
    const QByteArray bytes =
        crlf("Title=T\xE9st \x80\n"
             "StartupAction=.note\xB6SetVar \"[A]\" \"1\"\n"
             "MenuBegin\n"
             "MenuName=H1\nMenuText=File\n"
             "MenuBegin\nMenuName=I1\nMenuText=Exit\nMenuName=I2\nMenuText=Two\nMenuEnd\n"
             "MenuName=H2\nMenuText=Help\n"
             "MenuEnd\n"
             "MasterPage\n"
             "ObjectType=8\nName=M\n"
             "NewPage=First\nPageColor=255\n"
             "ObjectType=3\nName=B\nText=a=b\n"
             "ObjectType=11\nName=L\nText=x\xB6y\xB6z\n"
             "NewPage=Second\n"
             "Subroutine=Sub1\nSubAction=SetVar \"[B]\" \"2\"\n");
    PubScript s;
    QString error;
    ASSERT_TRUE(s.parse(bytes, &error)) << error.toStdString();
    // The 0x80 byte comes out as the euro sign, so header bytes are decoded as single-byte
    // characters, not as UTF-8.
    EXPECT_EQ(s.header().value("title"), QString::fromUtf8("Tést €"));
    EXPECT_EQ(scriptLines(s.header().value("StartupAction")),
              QStringList({".note", "SetVar \"[A]\" \"1\""}));
    // H1 and H2 are the two top-level headings. The inner MenuBegin/MenuEnd block hangs I1 and I2
    // under H1, the heading just before it, and leaves H2 with no children.
    ASSERT_EQ(s.menu().size(), 2);
    EXPECT_EQ(s.menu()[0].name(), "H1");
    ASSERT_EQ(s.menu()[0].children.size(), 2);
    EXPECT_EQ(s.menu()[0].children[1].keys.value("MenuText"), "Two");
    EXPECT_TRUE(s.menu()[1].children.isEmpty());
    // Object M follows MasterPage, so it belongs to the master page and not to First. That leaves
    // First with only B and L.
    ASSERT_EQ(s.masterPage().objects.size(), 1);
    ASSERT_EQ(s.pages().size(), 2);
    const PubPage* first = s.page("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->keys.intValue("PageColor"), 255);
    ASSERT_EQ(first->objects.size(), 2);
    EXPECT_EQ(first->objects[0].keys.value("Text"), "a=b"); // split at the first "="
    EXPECT_EQ(first->objects[1].type, 11);
    // The 0xB6 byte separates the lines of one value, so scriptLines gives three lines for x, y
    // and z.
    EXPECT_EQ(scriptLines(first->objects[1].keys.value("Text")), QStringList({"x", "y", "z"}));
    ASSERT_NE(s.subroutine("SUB1"), nullptr);
    EXPECT_EQ(s.subroutine("sub1")->lines(), QStringList({"SetVar \"[B]\" \"2\""}));
    EXPECT_EQ(first->objects[1].keys.line("Text"), 25);
}

// Each case breaks one structural rule. The error must name the 1-based line where the break was
// found, except a script without a page, which is only detected at the end. A failed parse must
// also keep no pages.
TEST(PubScriptTest, RefusesBadScriptsNamingTheLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Title=x\nthis is no key\nNewPage=P\n", "line 2: cannot read"},
        {"MenuEnd\nNewPage=P\n", "line 1: MenuEnd without MenuBegin"},
        {"MenuBegin\nMenuName=A\nNewPage=P\n", "line 1: MenuBegin without MenuEnd"},
        {"MenuBegin\nMenuBegin\nMenuEnd\nMenuEnd\nNewPage=P\n",
         "line 2: MenuBegin without a menu heading"},
        {"ObjectType=3\nNewPage=P\n", "line 1: an object outside a page"},
        {"NewPage=P\nObjectType=x\n", "line 2: object type"},
        {"NewPage=P\nNewPage=p\n", "line 2: a second page"},
        {"Title=x\n", "the script has no page"},
        {"NewPage=P\nSubroutine=\n", "line 2: a subroutine without a name"},
        {"NewPage=P\nMasterPage\n", "line 2: MasterPage after the first page"},
    };
    for (const Case& c : cases) {
        PubScript s;
        QString error;
        EXPECT_FALSE(s.parse(crlf(c.text), &error)) << c.text;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
        EXPECT_TRUE(s.pages().isEmpty());
    }
}

// The cases show how a line is read. A blank line is Empty, and a line starting with '.' after any
// spaces is a Remark. Otherwise the first word is the name and the remaining space-separated words
// are parameters. Inside quotes a doubled quote stands for one quote, a backslash is literal (so
// "C:\dir\" ends at its last quote), and "" gives an empty parameter. Unquoted words are
// parameters too.
TEST(ScriptCommandTest, SplitsCommandsAndParameters) {
    struct Case {
        QString line;
        ScriptCommand::Kind kind;
        QString name;
        QStringList params;
    };
    const Case cases[] = {
        {"", ScriptCommand::Kind::Empty, "", {}},
        {"   ", ScriptCommand::Kind::Empty, "", {}},
        {"  .Load the database", ScriptCommand::Kind::Remark, "", {}},
        {"GotoPage \"Customer Details\"",
         ScriptCommand::Kind::Command,
         "GotoPage",
         {"Customer Details"}},
        {"  vrnOpenTable \"PWKDB\" \"StatementDetails\" \"\"",
         ScriptCommand::Kind::Command,
         "vrnOpenTable",
         {"PWKDB", "StatementDetails", ""}},
        {"If \"[A]\" \"<>\" \"\"", ScriptCommand::Kind::Command, "If", {"[A]", "<>", ""}},
        {"MessageBox \"say \"\"hi\"\"\" \"C:\\dir\\\"",
         ScriptCommand::Kind::Command,
         "MessageBox",
         {"say \"hi\"", "C:\\dir\\"}},
        {"EndIf", ScriptCommand::Kind::Command, "EndIf", {}},
        {"SetVar [X] 5", ScriptCommand::Kind::Command, "SetVar", {"[X]", "5"}},
    };
    for (const Case& c : cases) {
        ScriptCommand cmd;
        QString error;
        ASSERT_TRUE(ScriptCommand::parse(c.line, &cmd, &error)) << c.line.toStdString();
        EXPECT_EQ(cmd.kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(cmd.name, c.name);
        EXPECT_EQ(cmd.params, c.params) << c.line.toStdString();
    }
    ScriptCommand cmd;
    QString error;
    // A quote left open is an error; it does not run on to the end of the line.
    EXPECT_FALSE(ScriptCommand::parse("GotoPage \"open", &cmd, &error));
    EXPECT_TRUE(error.contains("closing quote"));
}

// Keys are stored lowercase without their brackets, so the first two set calls hit the same key.
// changed fires only when the value differs, and it carries the normalised key.
TEST(VariablesTest, NamesIgnoreCaseAndBracketsAndExpandKeepsUnknownOnRequest) {
    Variables v;
    QStringList changes;
    QObject::connect(&v, &Variables::changed, [&](const QString& k) { changes.append(k); });
    v.set("[PWKDB.Details.Name]", "Ann");
    v.set("pwkdb.details.name", "Ann"); // same value: no change signal
    v.set("PubDir", "/pub/");
    EXPECT_EQ(v.value("PWKDB.Details.NAME"), "Ann");
    EXPECT_EQ(changes, QStringList({"pwkdb.details.name", "pubdir"}));
    // With false, an unknown [name] expands to nothing and a '[' without a closing bracket stays
    // as text. With true, unknown names such as [Col] and [T] stay as written while known ones are
    // replaced.
    EXPECT_EQ(v.expand("[PubDir]db.mdb", false), "/pub/db.mdb");
    EXPECT_EQ(v.expand("SELECT [Col] FROM [T] WHERE x='[pwkdb.details.name]'", true),
              "SELECT [Col] FROM [T] WHERE x='Ann'");
    EXPECT_EQ(v.expand("a[Unknown]b [x", false), "ab [x");
    // The inner bracket pair is taken as the reference, so the outer brackets stay as text.
    EXPECT_EQ(v.expand("[[PubDir]]", false), "[/pub/]");
    EXPECT_EQ(Variables::referencedKeys("Name: [A.B] [c]"), QSet<QString>({"a.b", "c"}));
    int n = 0;
    // A computed variable calls its function on every read, with no caching, so successive reads
    // give 1 and then 2.
    v.setComputed("Clock", [&n] { return QString::number(++n); });
    EXPECT_EQ(v.value("[clock]"), "1");
    EXPECT_EQ(v.value("[clock]"), "2");
}

// Each case gives a mask, the Qt input mask it converts to, and the value read back from a
// displayed text. 0 becomes 9 and 9 becomes 0, L becomes A and a becomes n, '!' is dropped, and ";
// " is appended unless the mask names its own fill. An all-blank date reads as empty, while a
// partly filled one is kept as shown. With ";0;" the literal '-' is dropped from the value and the
// '_' fill becomes a space.
TEST(EditMaskTest, ConvertsMasksAndReadsValuesBack) {
    struct Case {
        QString mask;
        QString qt;
        QString display;
        QString value;
    };
    const Case cases[] = {
        {"!90/90/00", "09/09/99; ", "12/31/99", "12/31/99"},
        {"!90/90/00", "09/09/99; ", "  /  /  ", ""},
        {"!90/90/00", "09/09/99; ", " 1/2 /  ", " 1/2 /  "},
        {"(999) 000-0000", "(000) 999-9999; ", "(555) 123-4567", "(555) 123-4567"},
        {"##/##", "##/##; ", "03/14", "03/14"},
        {">LL-aa;0;_", ">AA-nn;_", "AB-1_", "AB1 "},
        {"\\D0", "\\D9; ", "D5", "D5"},
        {"", "", "free text", "free text"},
    };
    for (const Case& c : cases) {
        EditMask m(c.mask);
        EXPECT_EQ(m.qtMask(), c.qt) << c.mask.toStdString();
        EXPECT_EQ(m.value(c.display), c.value) << c.mask.toStdString();
    }
}

// Only alignment, bold, size, colour and text survive the conversion to HTML. The callback
// rewrites the plain text before HTML escaping, which is why <1.0> arrives as &lt;1.0&gt;. \fs
// counts half-points: \fs48 is 24 pt, which is 32px at 4/3 px per point.
TEST(RtfTextTest, KeepsTextSizeWeightAlignmentColourAndReplacesVariables) {
    const QString rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green255\\blue0;}"
        "\\pard\\qc\\b\\fs48 Welcome\\par\\pard\\b0\\cf1\\fs20 Ver [V] caf\\'e9\\par}";
    const QString html =
        RtfText::toHtml(rtf, [](const QString& t) { return QString(t).replace("[V]", "<1.0>"); });
    EXPECT_TRUE(html.contains("align=\"center\""));
    EXPECT_TRUE(html.contains("font-weight:bold;font-size:32px;\">Welcome</span>"));
    // The second \pard resets the alignment to left.
    EXPECT_TRUE(html.contains("align=\"left\""));
    // \cf1 picks colour-table entry 1, because entry 0 is the empty item before the first ';'.
    EXPECT_TRUE(html.contains("color:#ffff00"));
    EXPECT_TRUE(html.contains(QString::fromUtf8("Ver &lt;1.0&gt; café")));
    EXPECT_FALSE(html.contains("Arial")); // the font table is no text
    EXPECT_FALSE(html.contains("rtf1"));
    // Leading spaces before {\rtf are allowed.
    EXPECT_TRUE(RtfText::isRtf(" {\\rtf1 x}"));
    EXPECT_FALSE(RtfText::isRtf("plain"));
    // With a null callback the text is only escaped, and each \n becomes <br>.
    EXPECT_EQ(RtfText::plainToHtml("a<b\nc", nullptr), "a&lt;b<br>c");
}

// Authoring paths from any Windows project folder resolve to the file with the same trailing path
// under the publication folder. A bare a.png does not find images/a.png. Paths that climb out with
// .., absolute paths elsewhere and the empty name all give an empty result.
TEST(ItemStoreTest, FolderFindsItemsByAuthoringPathsButNothingOutside) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("pub/images");
    // The files are created empty. secret.txt sits beside pub, outside it.
    for (const char* f : {"pub/RUNTIME.PUB", "pub/images/a.png", "pub/b.dbr", "secret.txt"}) {
        QFile file(dir.path() + '/' + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString error;
    auto store = ItemStore::open(dir.path() + "/pub", &error);
    ASSERT_TRUE(store) << error.toStdString();
    EXPECT_FALSE(store->isPackage());
    // The publication folder is reported with a trailing slash.
    EXPECT_EQ(store->publicationFolder(), dir.path() + "/pub/");
    const QString pub = dir.path() + "/pub/";
    struct Case {
        const char* name;
        QString expected;
    };
    const Case cases[] = {
        {"C:\\Projects\\Penwick\\images\\a.png", pub + "images/a.png"},
        {"images/a.png", pub + "images/a.png"},
        {"C:\\Projects\\Penwick\\b.dbr", pub + "b.dbr"},
        {"a.png", ""},
        {"..\\secret.txt", ""},
        {"images/../../secret.txt", ""},
        {"/etc/hostname", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store->itemPath(c.name, &error), c.expected) << c.name;
    }
    // No .kxr file is in the folder, so no plug-in path is found. The script is read even though
    // it is empty.
    EXPECT_TRUE(store->pluginPath(&error).isEmpty());
    QByteArray script;
    EXPECT_TRUE(store->readScript(&script, &error));
}
