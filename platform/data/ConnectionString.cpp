/*
 * Parses, edits and writes connection strings held as an ordered list of name/value pairs. parse
 * walks the text one character at a time, reading a name up to an unpaired "=" and then a value
 * that is either quoted or runs up to the next ";". Each item is stored through set, so a repeated
 * name keeps its first position but takes the later value. toString writes the list back, doubling
 * "=" in names and quoting values that would otherwise read differently.
 */
#include "platform/data/ConnectionString.h"

#include "platform/data/DataError.h"

namespace kx::data {

namespace {

[[noreturn]] void malformed() {
    throw DataError(QStringLiteral(
        "Format of the initialization string does not conform to the OLE DB specification."));
}

} // namespace

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString cs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Name: up to "="; "==" stands for a literal "=" in a name.
        while (i < n && (text[i].isSpace() || text[i] == u';'))
            ++i;
        if (i >= n)
            break;
        QString name;
        while (true) {
            // A ";" or the end of text before "=" means the item has no value, which is rejected.
            if (i >= n || text[i] == u';')
                malformed();
            if (text[i] == u'=') {
                if (i + 1 < n && text[i + 1] == u'=') {
                    name += u'=';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            name += text[i++];
        }
        name = name.trimmed();
        if (name.isEmpty())
            malformed();
        // Spaces after "=" are skipped so that a quote or brace may follow them.
        while (i < n && text[i].isSpace() && text[i] != u';')
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
            QChar open = text[i];
            QChar close = open == u'{' ? u'}' : open;
            ++i;
            while (true) {
                if (i >= n)
                    malformed();
                // A doubled closing character is one literal character, e.g. {a;b}}c} gives a;b}c.
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && text[i].isSpace())
                ++i;
            // After the closing quote only spaces may remain before ";" or the end.
            if (i < n && text[i] != u';')
                malformed();
        } else {
            qsizetype start = i;
            while (i < n && text[i] != u';')
                ++i;
            // An unquoted value runs to the next ";" and is trimmed, so "a=;" gives an empty
            // value.
            value = text.mid(start, i - start).trimmed();
        }
        cs.set(name, value);
    }
    return cs;
}

bool ConnectionString::contains(const QString& name) const {
    for (const auto& [k, v] : items_)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ConnectionString::value(const QString& name) const {
    for (const auto& [k, v] : items_)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Matching ignores case and keeps the name as first written; only the value is replaced.
void ConnectionString::set(const QString& name, const QString& value) {
    for (auto& item : items_)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    items_.append({name, value});
}

void ConnectionString::remove(const QString& name) {
    items_.removeIf(
        [&](const auto& item) { return item.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString ConnectionString::toString() const {
    QString out;
    for (const auto& [k, v] : items_) {
        QString name = k;
        name.replace(u'=', QStringLiteral("=="));
        QString value = v;
        // Values containing separators or quotes, values starting with "{" or "=", and values with
        // leading or trailing spaces are quoted; for a;b"c the output is "a;b""c".
        bool quote = v.contains(u';') || v.contains(u'"') || v.contains(u'\'') ||
                     v.startsWith(u'{') || v.startsWith(u'=') ||
                     (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace()));
        if (quote) {
            value.replace(u'"', QStringLiteral("\"\""));
            value = u'"' + value + u'"';
        }
        out += name + u'=' + value + u';';
    }
    return out;
}

} // namespace kx::data
