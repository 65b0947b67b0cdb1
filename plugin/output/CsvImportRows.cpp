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

bool IsCleanedNumeric(FieldKind k) {
    return k == ftSmallInt || k == ftInteger || k == ftWord || k == ftFloat || k == ftCurrency ||
           k == ftBigInt;
}

// Each record an Append and a Post of the data set.
class DataSetRows : public ImportRows {
public:
    DataSetRows(DataSet& ds, std::vector<ImportSlot> map) : ds_(ds), slots_(std::move(map)) {}

    void Append(const QStringList& pieces) override {
        try {
            ds_.Append();
            for (qsizetype i = 0; i < pieces.size() && i < qsizetype(slots_.size()); ++i) {
                const ImportSlot& s = slots_[size_t(i)];
                if (s.field && s.importable) {
                    s.field->SetText(s.numeric ? CleanNumber(pieces[i]) : pieces[i]);
                }
            }
            ds_.Post();
        } catch (...) {
            RunGuarded([&] { ds_.Cancel(); });
            throw;
        }
    }
    int RecordCount() const override { return ds_.RecordCount(); }

private:
    DataSet& ds_;
    std::vector<ImportSlot> slots_;
};

// Each record an insert through a server cursor on the table: the data set
// and its events are not involved, and nothing is held per record but what
// the cursor keeps. Fields convert the texts as in the data set.
class RecordSetRows : public ImportRows {
public:
    struct Target {
        Field* field = nullptr;
        int column = -1;
        kx::data::DataType type{};
        bool numeric = false;
    };

    RecordSetRows(std::unique_ptr<kx::data::RecordSet> rs, std::vector<Target> targets,
                  std::vector<Field*> required, int count)
        : rs_(std::move(rs)), targets_(std::move(targets)), required_(std::move(required)),
          count_(count) {}

    void Append(const QStringList& pieces) override {
        values_.assign(targets_.size(), QVariant());
        given_.clear();
        const qsizetype n = std::min(pieces.size(), qsizetype(targets_.size()));
        for (qsizetype i = 0; i < n; ++i) {
            const Target& target = targets_[size_t(i)];
            if (!target.field) {
                continue;
            }
            if (target.field->ReadOnly()) {
                DatabaseErrorRaise(QStringLiteral("Field '%1' cannot be modified")
                                       .arg(target.field->DisplayLabel()));
            }
            values_[size_t(i)] = kx::data::coerceValue(
                target.field->ValueOfText(target.numeric ? CleanNumber(pieces[i]) : pieces[i]),
                target.type);
            if (!values_[size_t(i)].isNull()) {
                given_.push_back(target.field);
            }
        }
        for (Field* f : required_) {
            if (std::find(given_.begin(), given_.end(), f) == given_.end()) {
                DatabaseErrorRaise(
                    QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
            }
        }
        try {
            rs_->addNew();
            for (size_t i = 0; i < values_.size(); ++i) {
                if (!values_[i].isNull()) {
                    rs_->setValue(targets_[i].column, values_[i]);
                }
            }
            rs_->update();
        } catch (...) {
            RunGuarded([&] { rs_->cancelUpdate(); });
            throw;
        }
        ++count_;
    }
    int RecordCount() const override { return count_; }

private:
    std::unique_ptr<kx::data::RecordSet> rs_;
    std::vector<Target> targets_;
    std::vector<Field*> required_;
    int count_;
    std::vector<QVariant> values_;
    std::vector<Field*> given_;
};

std::unique_ptr<ImportRows> OpenDirectRows(TADOTableForm& t, const std::vector<ImportSlot>& map) {
    if (!t.ShowsTable() || t.HasFieldDefaults()) {
        return nullptr;
    }
    DataSet& ds = t.ADODataSet();
    std::unique_ptr<kx::data::RecordSet> rs;
    try {
        rs = t.Owner().ADOConnection().openTable(
            QString::fromStdString(t.Dialect().TableCommand(t.TableName())),
            kx::data::CursorLocation::Server);
    } catch (const std::exception&) {
        return nullptr; // the data set's way still works, or reports why not
    }
    if (!rs || !rs->canModify()) {
        return nullptr;
    }
    std::vector<RecordSetRows::Target> targets;
    for (const ImportSlot& s : map) {
        RecordSetRows::Target target;
        if (s.field && s.importable) {
            target.field = s.field;
            target.column = rs->columnIndex(s.field->FieldName());
            if (target.column < 0) {
                return nullptr;
            }
            target.type = rs->columns()[target.column].type;
            target.numeric = s.numeric;
        }
        targets.push_back(target);
    }
    std::vector<Field*> required;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        if (ds.Fields(i)->Required()) {
            required.push_back(ds.Fields(i));
        }
    }
    return std::make_unique<RecordSetRows>(std::move(rs), std::move(targets), std::move(required),
                                           ds.RecordCount());
}

} // namespace

ImportRows::~ImportRows() = default;

ImportSlot SlotFor(Field* f) {
    ImportSlot s;
    s.field = f;
    if (f) {
        s.importable = IsExportableKind(f->DataType()) && f->DataType() != ftAutoInc;
        s.numeric = IsCleanedNumeric(f->DataType());
    }
    return s;
}

QString CleanNumber(QString text) {
    const FormatSettings& fs = FormatSettings::Current();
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

std::unique_ptr<ImportRows> OpenImportRows(TADOTableForm& t, std::vector<ImportSlot> map) {
    if (std::unique_ptr<ImportRows> direct = OpenDirectRows(t, map)) {
        return direct;
    }
    return std::make_unique<DataSetRows>(t.ADODataSet(), std::move(map));
}

} // namespace kx::plugin
