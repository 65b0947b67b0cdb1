/*
 * Keeps the publication's variables under keys made by key(), in two hashes: plain values and
 * values computed on each read. set() and setComputed() each remove the key from the other hash,
 * so a key lives in at most one of them. Only set() emits changed(), and only when the stored text
 * differs. expand() and referencedKeys() find "[Name]" with the same rule: when another '[' comes
 * before the closing ']', the scan moves to that inner '['.
 */
#include "player/Variables.h"

namespace kx::player {

QString Variables::key(const QString& name) {
    QString n = name.trimmed();
    // The size check keeps a lone "[" from being cut; only one pair is removed, so " [[X]] " gives
    // "[x]".
    if (n.size() >= 2 && n.startsWith('[') && n.endsWith(']')) {
        n = n.mid(1, n.size() - 2);
    }
    return n.toLower();
}

QSet<QString> Variables::referencedKeys(const QString& text) {
    QSet<QString> keys;
    qsizetype i = 0;
    while ((i = text.indexOf('[', i)) >= 0) {
        const qsizetype close = text.indexOf(']', i + 1);
        if (close < 0) {
            break;
        }
        // In "[a[b]" the outer '[' has no ']' of its own, so scanning restarts at the inner one
        // and only "b" is taken.
        const qsizetype nested = text.indexOf('[', i + 1);
        if (nested >= 0 && nested < close) {
            i = nested;
            continue;
        }
        keys.insert(text.mid(i + 1, close - i - 1).toLower());
        i = close + 1;
    }
    return keys;
}

bool Variables::contains(const QString& name) const {
    const QString k = key(name);
    return values_.contains(k) || computed_.contains(k);
}

QString Variables::value(const QString& name) const {
    const QString k = key(name);
    if (auto c = computed_.constFind(k); c != computed_.constEnd()) {
        return (*c)();
    }
    return values_.value(k);
}

void Variables::set(const QString& name, const QString& value) {
    const QString k = key(name);
    // Names that reduce to nothing, such as "[]" or blanks, are ignored.
    if (k.isEmpty()) {
        return;
    }
    // A computed variable becomes a plain one here; if the new text equals an older plain value,
    // no signal follows.
    computed_.remove(k);
    auto it = values_.find(k);
    if (it != values_.end() && *it == value) {
        return;
    }
    values_.insert(k, value);
    emit changed(k);
}

void Variables::setComputed(const QString& name, std::function<QString()> compute) {
    const QString k = key(name);
    values_.remove(k);
    computed_.insert(k, std::move(compute));
}

QString Variables::expand(const QString& text, bool keepUnknown) const {
    if (!text.contains('[')) {
        return text;
    }
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf('[', i);
        if (open < 0) {
            break;
        }
        const qsizetype close = text.indexOf(']', open + 1);
        // An unclosed '[' ends the scan; the rest is copied unchanged after the loop.
        if (close < 0) {
            break;
        }
        const qsizetype nested = text.indexOf('[', open + 1);
        if (nested >= 0 && nested < close) {
            // Text up to the inner '[' is copied, so in "x[a[b]" the "x[a" stays literal and only
            // "[b]" is replaced.
            out.append(text.mid(i, nested - i));
            i = nested;
            continue;
        }
        out.append(text.mid(i, open - i));
        const QString name = text.mid(open + 1, close - open - 1);
        // contains() and value() go through key(), so "[ NAME ]" inside brackets still matches
        // "name"; a computed value is evaluated here.
        if (contains(name)) {
            out.append(value(name));
        } else if (keepUnknown) {
            out.append(text.mid(open, close - open + 1));
        }
        i = close + 1;
    }
    out.append(text.mid(i));
    return out;
}

} // namespace kx::player
