/*
 * Turns the mapped pieces of an import file into table records through one of two sinks behind
 * ImportRows. OpenImportRows first asks OpenInserterRows for a direct sink, which it gives only
 * when the connection offers a row inserter, the table is not result-only and has no field
 * defaults, and every mapped field is a writable column of the table itself. Otherwise records go
 * through the table's data set. SlotFor decides per field whether a piece is imported and whether
 * CleanNumber strips its number formatting first. DataSetRows keeps the data set's post-error
 * handler for its whole lifetime, so it must be destroyed before that handler is relied on again.
 */
#include "plugin/output/CsvImportRows.h"

#include "platform/data/Connection.h"
#include "platform/data/DataType.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetError.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FormatSettings.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/output/DBExport.h"
#include <algorithm>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// These are the kinds whose text passes through CleanNumber before conversion; a piece for any
// other kind, BCD and dates included, reaches the field as written.
bool IsCleanedNumeric(FieldKind k) {
    return k == ftSmallInt || k == ftInteger || k == ftWord || k == ftFloat || k == ftCurrency ||
           k == ftBigInt;
}

// Each record an Append and a Post of the data set. The table's post-error
// handler is off meanwhile: it retries with the window's field values, which
// during an import stores a different record in place of the refused one.
class DataSetRows : public ImportRows {
public:
    // The handler is moved out here and put back by the destructor, so it is off for exactly the
    // lifetime of this object.
    DataSetRows(DataSet& ds, std::vector<ImportSlot> map)
        : ds_(ds), slots_(std::move(map)), onPostError_(std::move(ds.OnPostError)) {
        // It is cleared outright rather than left in whatever state the move left it.
        ds_.OnPostError = nullptr;
    }
    ~DataSetRows() override { ds_.OnPostError = std::move(onPostError_); }
    DataSetRows(const DataSetRows&) = delete;
    DataSetRows& operator=(const DataSetRows&) = delete;

    void Append(const QStringList& pieces) override {
        try {
            ds_.Append();
            // The loop stops at the shorter of pieces and slots: with 5 pieces and 3 slots, pieces
            // 3 and 4 are dropped, and with 2 pieces and 3 slots the third field keeps what Append
            // gave it.
            for (qsizetype i = 0; i < pieces.size() && i < qsizetype(slots_.size()); ++i) {
                const ImportSlot& s = slots_[size_t(i)];
                if (s.field && s.importable) {
                    s.field->SetText(s.numeric ? CleanNumber(pieces[i]) : pieces[i]);
                }
            }
            ds_.Post();
        } catch (...) {
            // A failure in Append, SetText or Post cancels the unposted record so none of it
            // stays, then the caught exception is rethrown unchanged.
            RunGuarded([&] { ds_.Cancel(); });
            throw;
        }
    }
    int RecordCount() const override { return ds_.RecordCount(); }

private:
    DataSet& ds_;
    std::vector<ImportSlot> slots_;
    decltype(DataSet::OnPostError) onPostError_;
};

// Each record one insert of a statement prepared once: the data set and its
// events are not involved and nothing is kept per record. Fields convert the
// texts as they would in the data set.
class InserterRows : public ImportRows {
public:
    // count starts at the table's record count when the sink opens and grows by one per successful
    // insert, so RecordCount keeps matching the table.
    InserterRows(std::unique_ptr<kx::data::RowInserter> inserter, std::vector<Field*> fields,
                 std::vector<int> place, std::vector<bool> numeric, std::vector<Field*> required,
                 int count)
        : inserter_(std::move(inserter)), fields_(std::move(fields)), place_(std::move(place)),
          numeric_(std::move(numeric)), required_(std::move(required)), count_(count) {}

    void Append(const QStringList& pieces) override {
        // Every field starts each record as null, so a short line leaves nulls rather than the
        // previous record's values.
        values_.fill(QVariant(), qsizetype(fields_.size()));
        const qsizetype n = std::min(pieces.size(), qsizetype(place_.size()));
        for (qsizetype i = 0; i < n; ++i) {
            const int at = place_[size_t(i)];
            if (at < 0) {
                continue;
            }
            Field* f = fields_[size_t(at)];
            // With the data set bypassed, the read-only and required checks it would make are done
            // here, before anything is inserted.
            if (f->ReadOnly()) {
                DatabaseErrorRaise(
                    QStringLiteral("Field '%1' cannot be modified").arg(f->DisplayLabel()));
            }
            values_[at] = kx::data::coerceValue(
                f->ValueOfText(numeric_[size_t(i)] ? CleanNumber(pieces[i]) : pieces[i]),
                f->Column().type);
        }
        // required_ holds every required field of the data set, mapped or not, so a required field
        // that no slot maps to fails every record.
        for (Field* f : required_) {
            const auto it = std::find(fields_.begin(), fields_.end(), f);
            if (it == fields_.end() || values_[it - fields_.begin()].isNull()) {
                DatabaseErrorRaise(
                    QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
            }
        }
        // count_ grows only after insert returns, so a failed insert leaves the count unchanged.
        inserter_->insert(values_);
        ++count_;
    }
    int RecordCount() const override { return count_; }

private:
    std::unique_ptr<kx::data::RowInserter> inserter_;
    std::vector<Field*> fields_; // the inserter's columns
    std::vector<int> place_;     // per slot: its field in fields_, or -1
    std::vector<bool> numeric_;  // per slot
    std::vector<Field*> required_;
    int count_;
    QList<QVariant> values_;
};

// Returns null to mean "use the data set", both when the conditions do not hold and when the
// statement cannot be prepared.
std::unique_ptr<ImportRows> OpenInserterRows(TADOTableForm& t, const std::vector<ImportSlot>& map) {
    kx::data::Connection& conn = t.Owner().ADOConnection();
    if (t.ResultOnly() || t.HasFieldDefaults() || !conn.capabilities().rowInserter) {
        return nullptr;
    }
    const QString table = QString::fromStdString(t.TableName());
    std::vector<Field*> fields;
    std::vector<int> place;
    std::vector<bool> numeric;
    QStringList names;
    for (const ImportSlot& s : map) {
        int at = -1;
        if (s.field && s.importable) {
            // Only the table's own columns: a statement's result may hold
            // others, which the data set's way refuses or writes elsewhere.
            const kx::data::Column& column = s.field->Column();
            if (!column.writable || column.baseColumn.isEmpty() ||
                column.baseTable.compare(table, Qt::CaseInsensitive) != 0) {
                return nullptr;
            }
            // Two slots on the same field share one column: for slots [X, X], fields is [X] and
            // place is [0, 0], and in Append the later piece overwrites the earlier.
            const auto it = std::find(fields.begin(), fields.end(), s.field);
            at = int(it - fields.begin());
            if (it == fields.end()) {
                fields.push_back(s.field);
                names << column.baseColumn;
            }
        }
        place.push_back(at);
        numeric.push_back(s.numeric);
    }
    std::unique_ptr<kx::data::RowInserter> inserter;
    try {
        inserter = conn.prepareInsert(table, names);
    } catch (const std::exception&) {
        return nullptr; // the data set's way still works, or says why not
    }
    if (!inserter) {
        return nullptr;
    }
    DataSet& ds = t.ADODataSet();
    std::vector<Field*> required;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        if (ds.Fields(i)->Required()) {
            required.push_back(ds.Fields(i));
        }
    }
    return std::make_unique<InserterRows>(std::move(inserter), std::move(fields), std::move(place),
                                          std::move(numeric), std::move(required),
                                          ds.RecordCount());
}

} // namespace

ImportRows::~ImportRows() = default;

// A null field gives a slot with both flags false, which both sinks skip. Auto-increment fields
// are never importable, even though IsExportableKind accepts their kind.
ImportSlot SlotFor(Field* f) {
    ImportSlot s;
    s.field = f;
    if (f) {
        s.importable = IsExportableKind(f->DataType()) && f->DataType() != ftAutoInc;
        s.numeric = IsCleanedNumeric(f->DataType());
    }
    return s;
}

// With "," as separator and "$" as currency, "($1,234.50)" becomes "(1234.50)" and then
// "-1234.50". A ")" without a "(" is left in place.
QString CleanNumber(QString text) {
    const FormatSettings& fs = FormatSettings::Current();
    // Most numbers in files are plain; those need no copy.
    if (!text.contains(fs.thousandSeparator) && !text.contains(QLatin1Char('(')) &&
        (fs.currencyString.isEmpty() || !text.contains(fs.currencyString))) {
        return text;
    }
    text.remove(fs.thousandSeparator);
    if (!fs.currencyString.isEmpty()) {
        text.remove(fs.currencyString);
    }
    if (text.contains(QLatin1Char('('))) {
        text.remove(QLatin1Char('('));
        text.remove(QLatin1Char(')'));
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

// map goes by reference to the inserter attempt and is moved into DataSetRows only when that
// attempt returns null.
std::unique_ptr<ImportRows> OpenImportRows(TADOTableForm& t, std::vector<ImportSlot> map) {
    if (std::unique_ptr<ImportRows> direct = OpenInserterRows(t, map)) {
        return direct;
    }
    return std::make_unique<DataSetRows>(t.ADODataSet(), std::move(map));
}

} // namespace kx::plugin
