// Where the CSV import puts its records: straight into the table through the
// provider's row inserter when nothing per record needs the table object,
// else through the table object's data set as a user's edit would.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kx::dataset {
class Field;
}

namespace kx::plugin {

class TADOTableForm;

// One column of the import file: the field it goes to (none: ignored).
struct ImportSlot {
    kx::dataset::Field* field = nullptr;
    bool importable = false;
    bool numeric = false;
};

// The slot for field f (null for a column the table does not have).
ImportSlot SlotFor(kx::dataset::Field* f);

// A number as written for people: group separators and currency symbol go,
// parentheses mark a negative amount.
QString CleanNumber(QString text);

class ImportRows {
public:
    virtual ~ImportRows();
    // Adds one record of pieces, pieces[i] going to map[i]; slots without a
    // piece keep the field's default. Throws on any failure and leaves no
    // part of the record behind.
    virtual void Append(const QStringList& pieces) = 0;
    // The table's record count now, for the progress variable.
    virtual int RecordCount() const = 0;
};

// The rows for the slots in map of table t: the table object's data set or,
// where the provider has a row inserter, the table object adds nothing per
// record (no script field defaults) and every mapped field is a writable
// column of the table itself, the inserter.
std::unique_ptr<ImportRows> OpenImportRows(TADOTableForm& t, std::vector<ImportSlot> map);

} // namespace kx::plugin
