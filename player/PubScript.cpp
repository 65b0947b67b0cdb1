/*
 * Reads the publication script, a byte stream of Key=Value lines and marker lines, one byte per
 * character with a Windows-1252 mapping. parse() walks the lines once and keeps a target that says
 * where the next key goes: the header, the master page, a page, the latest object of the current
 * page, a subroutine, or a menu entry while MenuBegin and MenuEnd nesting is open. PubKeys keeps
 * keys in file order with their line numbers, and lookups match the key without regard to letter
 * case, the first match winning. On any error the whole script is reset and the message names the
 * file line.
 */
#include "player/PubScript.h"

namespace kx::player {

namespace {

// Windows-1252 characters 0x80..0x9F; 0 marks the five unassigned codes.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString lineText(int line) {
    return QStringLiteral("RUNTIME.PUB line %1").arg(line);
}

} // namespace

// Each byte gives one character: 0xB6 becomes a line break, 0x80..0x9F go through the table, the
// table's zero entries keep the byte's own value, and all other bytes map to the same code point;
// the bytes 'a', 0xB6, 'b' give "a\nb".
QString decodeScriptText(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0xB6) {
            out.append(QChar('\n'));
        } else if (b >= 0x80 && b < 0xA0) {
            const char16_t u = kCp1252High[b - 0x80];
            out.append(QChar(u ? u : b));
        } else {
            out.append(QChar(b));
        }
    }
    return out;
}

// An empty value yields no lines, not one empty line; otherwise every '\n' splits, so "a\n" yields
// "a" and "".
QStringList scriptLines(const QString& value) {
    if (value.isEmpty()) {
        return {};
    }
    return value.split(QChar('\n'));
}

// Duplicates are appended, not merged; find() returns the first, so a repeated key keeps its first
// value for lookups.
void PubKeys::add(const QString& key, const QString& value, int line) {
    keys_.append(PubKey{key, value, line});
}

const PubKey* PubKeys::find(const QString& key) const {
    for (const PubKey& k : keys_) {
        if (k.key.compare(key, Qt::CaseInsensitive) == 0) {
            return &k;
        }
    }
    return nullptr;
}

bool PubKeys::has(const QString& key) const {
    return find(key) != nullptr;
}

QString PubKeys::value(const QString& key, const QString& fallback) const {
    const PubKey* k = find(key);
    return k ? k->value : fallback;
}

int PubKeys::intValue(const QString& key, int fallback) const {
    const PubKey* k = find(key);
    if (!k) {
        return fallback;
    }
    bool ok = false;
    // Whitespace is trimmed first, so " -5 " reads -5, while text such as "12px" fails and yields
    // the fallback.
    const qlonglong v = k->value.trimmed().toLongLong(&ok);
    // Colours such as 33751811 fit; anything wider is not a number we use.
    return ok && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int>(v) : fallback;
}

bool PubKeys::boolValue(const QString& key, bool fallback) const {
    const PubKey* k = find(key);
    if (!k) {
        return fallback;
    }
    const QString v = k->value.trimmed();
    // Any other text, including "No", "0" or an empty value, is false; the fallback applies only
    // when the key is absent.
    return v.compare("Yes", Qt::CaseInsensitive) == 0 ||
           v.compare("True", Qt::CaseInsensitive) == 0 || v == "1";
}

// 0 means the key is absent, since counted lines start at 1.
int PubKeys::line(const QString& key) const {
    const PubKey* k = find(key);
    return k ? k->line : 0;
}

QStringList PubSubroutine::lines() const {
    return scriptLines(keys.value("SubAction"));
}

bool PubScript::parse(const QByteArray& bytes, QString* error) {
    *this = PubScript();
    enum class Section { Header, Page, Object, Subroutine };
    Section section = Section::Header;
    PubPage* page = nullptr;
    // Keys before any marker or page go to the header.
    PubKeys* target = &header_;
    // Holds the entry list being filled at each menu depth; empty means the parser is outside the
    // menu.
    QList<QList<PubMenuEntry>*> menuStack;
    int menuStartLine = 0;

    // The reset makes sure a failed parse leaves no partial pages, menus or subroutines behind.
    auto fail = [&](int line, const QString& text) {
        *error = lineText(line) + ": " + text;
        *this = PubScript();
        return false;
    };

    qsizetype pos = 0;
    int lineNo = 0;
    // Lines are split on raw '\n' bytes before decoding, and a final line without a newline is
    // still read.
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0) {
            end = bytes.size();
        }
        QByteArray raw = bytes.mid(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (raw.endsWith('\r')) {
            raw.chop(1);
        }
        // Blank lines are skipped but still counted, so error messages name the real line in the
        // file.
        if (raw.trimmed().isEmpty()) {
            continue;
        }
        const QString text = decodeScriptText(raw);
        const QString marker = text.trimmed();

        // Markers must match exactly after trimming, letter case included; "menubegin" falls
        // through to the Key=Value check and fails.
        if (marker == "MenuBegin") {
            if (section != Section::Header) {
                return fail(lineNo, "a menu may only stand before the pages");
            }
            if (menuStack.isEmpty()) {
                if (!menu_.isEmpty()) {
                    return fail(lineNo, "a second menu bar");
                }
                menuStack.append(&menu_);
                menuStartLine = lineNo;
            } else {
                // A nested MenuBegin opens the children of the last entry at the current depth, so
                // that heading must exist.
                QList<PubMenuEntry>* list = menuStack.last();
                if (list->isEmpty()) {
                    return fail(lineNo, "MenuBegin without a menu heading before it");
                }
                menuStack.append(&list->last().children);
            }
            continue;
        }
        if (marker == "MenuEnd") {
            if (menuStack.isEmpty()) {
                return fail(lineNo, "MenuEnd without MenuBegin");
            }
            menuStack.removeLast();
            continue;
        }
        // The master page must come before every page and outside the menu; its keys go to
        // master_.keys.
        if (marker == "MasterPage") {
            if (!menuStack.isEmpty()) {
                return fail(lineNo, "MasterPage inside the menu");
            }
            if (!pages_.isEmpty()) {
                return fail(lineNo, "MasterPage after the first page");
            }
            page = &master_;
            master_.line = lineNo;
            target = &master_.keys;
            section = Section::Page;
            continue;
        }

        const qsizetype eq = text.indexOf('=');
        // A line without '=' or with an empty key fails; "=x" gives eq 0.
        if (eq <= 0) {
            return fail(lineNo, QStringLiteral("cannot read \"%1\": expected Key=Value or a marker")
                                    .arg(text.left(60)));
        }
        const QString key = text.left(eq).trimmed();
        // The key is trimmed but the value is kept as written, leading spaces included.
        const QString value = text.mid(eq + 1);

        if (!menuStack.isEmpty()) {
            QList<PubMenuEntry>* list = menuStack.last();
            // A key the current entry already has starts the next entry.
            if (list->isEmpty() || list->last().keys.has(key)) {
                // With the keys A=1, B=2, A=3 in one menu list, the second A starts a second entry
                // holding only A=3.
                PubMenuEntry entry;
                entry.line = lineNo;
                list->append(entry);
            }
            list->last().keys.add(key, value, lineNo);
            continue;
        }
        // Page names are trimmed and must be unique without regard to letter case.
        if (key.compare("NewPage", Qt::CaseInsensitive) == 0) {
            if (value.trimmed().isEmpty()) {
                return fail(lineNo, "a page without a name");
            }
            if (this->page(value.trimmed())) {
                return fail(lineNo, QStringLiteral("a second page named \"%1\"").arg(value));
            }
            PubPage p;
            p.name = value.trimmed();
            p.line = lineNo;
            pages_.append(p);
            // page is re-pointed after every append to pages_, since appending may move the list's
            // elements.
            page = &pages_.last();
            target = &page->keys;
            section = Section::Page;
            continue;
        }
        if (key.compare("ObjectType", Qt::CaseInsensitive) == 0) {
            // An object needs a current page (master or normal); after a Subroutine the section
            // blocks objects.
            if (section != Section::Page && section != Section::Object) {
                return fail(lineNo, "an object outside a page");
            }
            bool ok = false;
            PubObject o;
            // The type must be an integer; toInt accepts surrounding spaces only because the value
            // is trimmed first.
            o.type = value.trimmed().toInt(&ok);
            if (!ok) {
                return fail(lineNo,
                            QStringLiteral("object type \"%1\" is not a number").arg(value));
            }
            o.line = lineNo;
            page->objects.append(o);
            // Following keys belong to this object until the next object, page or subroutine.
            target = &page->objects.last().keys;
            section = Section::Object;
            continue;
        }
        if (key.compare("Subroutine", Qt::CaseInsensitive) == 0) {
            if (value.trimmed().isEmpty()) {
                return fail(lineNo, "a subroutine without a name");
            }
            if (subroutine(value.trimmed())) {
                return fail(
                    lineNo,
                    QStringLiteral("a second subroutine named \"%1\"").arg(value.trimmed()));
            }
            PubSubroutine s;
            s.name = value.trimmed();
            s.line = lineNo;
            subroutines_.append(s);
            target = &subroutines_.last().keys;
            section = Section::Subroutine;
            // Clearing page, together with the Subroutine section, keeps later objects from
            // attaching to the previous page.
            page = nullptr;
            continue;
        }
        // Any other key goes to whatever the current target is.
        target->add(key, value, lineNo);
    }
    // An unclosed menu is reported at the line of the outermost MenuBegin.
    if (!menuStack.isEmpty()) {
        return fail(menuStartLine, "MenuBegin without MenuEnd");
    }
    // At least one NewPage is needed; a master page alone does not count.
    if (pages_.isEmpty()) {
        return fail(lineNo, "the script has no page");
    }
    return true;
}

// The name is trimmed here; subroutine() compares its argument as given.
const PubPage* PubScript::page(const QString& name) const {
    for (const PubPage& p : pages_) {
        if (p.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            return &p;
        }
    }
    return nullptr;
}

const PubSubroutine* PubScript::subroutine(const QString& name) const {
    for (const PubSubroutine& s : subroutines_) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &s;
        }
    }
    return nullptr;
}

} // namespace kx::player
