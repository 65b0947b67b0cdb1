// What a report needs of its data: data sets found by name, and values for
// names that are neither data-set fields nor the engine's own names.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>

namespace kx::report {

// A data set as a report sees it: a cursor over rows with named fields.
// The caller owns it; it must outlive the preparation that uses it.
class ReportDataSet {
public:
    virtual ~ReportDataSet() = default;
    // The data set's name as reports refer to it (a table name).
    virtual QString name() const = 0;
    // Moves to the first row; eof() is then true when there are none.
    virtual void first() = 0;
    // Moves to the next row; past the last one eof() turns true.
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // True when the data set has a field of that name (compared without regard to case).
    virtual bool hasField(const QString& field) const = 0;
    // The current row's value of a field; a null QVariant when it is empty or unknown.
    virtual QVariant value(const QString& field) const = 0;
    // The raw bytes of a BLOB field of the current row (pictures); empty when none.
    virtual QByteArray blob(const QString& field) const { return value(field).toByteArray(); }
    // Remembers the current row so that restorePosition() can return to it.
    virtual void savePosition() = 0;
    virtual void restorePosition() = 0;
};

// Finds the data set a report names; nullptr when the name is unknown. Asked
// once per name and preparation.
using DataSetLookup = std::function<ReportDataSet*(const QString& name)>;

// Supplies the value of a name the engine cannot resolve itself (special
// names, host variables). Returns false when it has no value.
using ValueLookup = std::function<bool(const QString& name, QVariant* value)>;

// Decodes the bytes of a picture (a BLOB value or a picture file); a null
// image when it cannot. The default decodes every type platform/imaging knows.
using ImageDecoder = std::function<QImage(const QByteArray& bytes)>;

} // namespace kx::report
