// The publication's variables. Names are compared without regard to letter
// case, and "[Name]" and "Name" are the same variable.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

namespace kx::player {

class Variables : public QObject {
    Q_OBJECT
public:
    // The lookup key of a name: one pair of enclosing brackets removed, lower case.
    static QString key(const QString& name);
    // The names in brackets that text refers to, as keys.
    static QSet<QString> referencedKeys(const QString& text);

    bool contains(const QString& name) const;
    // The value, or the empty text for an unknown variable.
    QString value(const QString& name) const;
    // Creates or overwrites; changed() follows at once when the value differs.
    void set(const QString& name, const QString& value);
    // A variable whose value is computed when read ([DateLong]).
    void setComputed(const QString& name, std::function<QString()> compute);

    // Replaces every [Name] of a known variable by its value. Unknown names
    // stay as written when keepUnknown is set, else they become empty.
    QString expand(const QString& text, bool keepUnknown) const;

signals:
    // A variable's value changed; key is its lookup key.
    void changed(const QString& key);

private:
    QHash<QString, QString> values_;
    QHash<QString, std::function<QString()>> computed_;
};

} // namespace kx::player
