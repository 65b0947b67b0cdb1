// The publication script RUNTIME.PUB as a tree: header keys, menu tree, master
// page, pages with their objects, and subroutines.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kx::player {

// One Key=Value line. Multi-line values hold "\n" where the file has 0xB6.
struct PubKey {
    QString key;
    QString value;
    int line = 0; // 1-based line of the file
};

// An ordered list of keys; lookups ignore letter case, the first match wins.
class PubKeys {
public:
    void add(const QString& key, const QString& value, int line);
    bool has(const QString& key) const;
    // The value of key, or fallback when the key is missing.
    QString value(const QString& key, const QString& fallback = {}) const;
    // The value read as an integer; fallback when missing or not a number.
    int intValue(const QString& key, int fallback = 0) const;
    // True for "Yes", "True" and "1" (any case).
    bool boolValue(const QString& key, bool fallback = false) const;
    // The line the key stands on, 0 when missing.
    int line(const QString& key) const;
    const QList<PubKey>& all() const { return keys_; }

private:
    const PubKey* find(const QString& key) const;
    QList<PubKey> keys_;
};

struct PubObject {
    int type = 0; // ObjectType code
    int line = 0;
    PubKeys keys;
    QString name() const { return keys.value("Name"); }
};

struct PubPage {
    QString name;
    int line = 0;
    PubKeys keys;
    QList<PubObject> objects;
};

// A menu heading or item; headings have children.
struct PubMenuEntry {
    int line = 0;
    PubKeys keys;
    QList<PubMenuEntry> children;
    QString name() const { return keys.value("MenuName"); }
};

// A subroutine that GoSub runs: "Subroutine=<name>" then "SubAction=<script>".
struct PubSubroutine {
    QString name;
    int line = 0;
    PubKeys keys;
    QStringList lines() const;
};

class PubScript {
public:
    // Parses the bytes of a script file (Windows-1252, CR LF or LF lines).
    // On failure returns false and sets *error to a message naming the line.
    bool parse(const QByteArray& bytes, QString* error);

    const PubKeys& header() const { return header_; }
    const QList<PubMenuEntry>& menu() const { return menu_; }
    const PubPage& masterPage() const { return master_; }
    const QList<PubPage>& pages() const { return pages_; }
    const QList<PubSubroutine>& subroutines() const { return subroutines_; }
    // The page of that name (letter case ignored), or nullptr.
    const PubPage* page(const QString& name) const;
    // The subroutine of that name (letter case ignored), or nullptr.
    const PubSubroutine* subroutine(const QString& name) const;

private:
    PubKeys header_;
    QList<PubMenuEntry> menu_;
    PubPage master_;
    QList<PubPage> pages_;
    QList<PubSubroutine> subroutines_;
};

// Decodes Windows-1252 bytes; 0xB6 becomes "\n" (the value line separator).
QString decodeScriptText(const QByteArray& bytes);

// Splits a multi-line value into its script lines.
QStringList scriptLines(const QString& value);

} // namespace kx::player
