// ADO connection strings: name=value items separated by ";". Names are
// compared without regard to case; values may be enclosed in single or
// double quotes (a doubled quote inside stands for one) or in ODBC braces
// ("}}" inside stands for "}"). Later items win over earlier ones.
#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace kx::data {

class ConnectionString {
public:
    ConnectionString() = default;
    // Throws DataError for an unterminated quote or brace, an item without
    // "=" or an empty name.
    static ConnectionString parse(const QString& text);

    bool contains(const QString& name) const;
    // The value of the last item called name, or the empty text.
    QString value(const QString& name) const;
    // Replaces every item called name by one with value (appended when new).
    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    // Items in order, names as written, duplicates collapsed to the last.
    QList<std::pair<QString, QString>> items() const { return items_; }
    // "name=value;..." with values quoted where needed, parseable again.
    QString toString() const;

private:
    QList<std::pair<QString, QString>> items_;
};

} // namespace kx::data
