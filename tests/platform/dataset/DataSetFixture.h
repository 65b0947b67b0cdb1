// An in-memory data set of five clients, with a recorder that writes every
// data-set event and every data-source notification into one trace.
#pragma once

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data/ClientRecordSet.h"
#include "platform/data/Currency.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "tests/support/QtPrinters.h"

namespace kx::dataset::testing {

// Row i holds ID i+1, a name cycling through seven names, Amount 1234.5*(i+1), a March 7 date
// whose year rises by one per row, Active true on even i, Code i*10 and a null Photo; the second
// row is Bob, 2469, false, 10. With rows 0 only the columns exist.
inline std::shared_ptr<kx::data::ClientRecordSet> MakeClients(int rows = 5) {
    using kx::data::Column;
    using kx::data::DataType;
    QList<Column> cols;
    // Appends one column to cols; Name is the only column made not nullable, and it has size 50.
    auto col = [&](const char* name, DataType t, int size = 0, bool nullable = true) {
        Column c;
        c.name = QString::fromLatin1(name);
        c.type = t;
        c.definedSize = size;
        c.nullable = nullable;
        cols << c;
    };
    col("ID", DataType::Integer);
    col("Name", DataType::VarWChar, 50, false);
    col("Amount", DataType::Currency);
    col("Born", DataType::DBDate);
    col("Active", DataType::Boolean);
    col("Code", DataType::SmallInt);
    col("Photo", DataType::LongVarBinary);
    const char* names[] = {"Alice", "Bob", "Carol", "Dave", "Eve", "Frank", "Grace"};
    QList<QVector<QVariant>> data;
    for (int i = 0; i < rows; ++i)
        data << QVector<QVariant>{
            i + 1,
            QString::fromLatin1(names[i % 7]),
            QVariant::fromValue(kx::data::Currency::fromDouble(1234.5 * (i + 1))),
            QDate(1980 + i, 3, 7),
            i % 2 == 0,
            i * 10,
            QVariant()};
    return std::make_shared<kx::data::ClientRecordSet>(cols, data);
}

// Records "BeforeScroll", "AfterPost", ..., "StateChange:Edit", "DataChange",
// "DataChange:Name" in the order they happen.
class Recorder {
public:
    // Replaces each data-set handler with one that appends the event's name and hooks the data
    // source bound to ds, so events and notifications land interleaved in one trace in call order.
    // The handlers capture this, so the Recorder must stay where it was built while ds fires, and
    // assigning one of these handlers later stops its recording.
    explicit Recorder(DataSet& ds) : source(&ds) {
        auto hook = [this](DataSet::Event& e, const char* name) {
            e = [this, name](DataSet&) { trace << QString::fromLatin1(name); };
        };
        hook(ds.BeforeOpen, "BeforeOpen");
        hook(ds.AfterOpen, "AfterOpen");
        hook(ds.BeforeClose, "BeforeClose");
        hook(ds.AfterClose, "AfterClose");
        hook(ds.BeforeInsert, "BeforeInsert");
        hook(ds.AfterInsert, "AfterInsert");
        hook(ds.BeforeEdit, "BeforeEdit");
        hook(ds.AfterEdit, "AfterEdit");
        hook(ds.BeforePost, "BeforePost");
        hook(ds.AfterPost, "AfterPost");
        hook(ds.BeforeCancel, "BeforeCancel");
        hook(ds.AfterCancel, "AfterCancel");
        hook(ds.BeforeDelete, "BeforeDelete");
        hook(ds.AfterDelete, "AfterDelete");
        hook(ds.BeforeScroll, "BeforeScroll");
        hook(ds.AfterScroll, "AfterScroll");
        hook(ds.OnNewRecord, "NewRecord");
        // Records the state the source reports after the change, as StateChange plus the state's
        // name.
        source.OnStateChange = [this](DataSource& s) {
            trace << QStringLiteral("StateChange:") + DataSetStateName(s.State());
        };
        // A null field stands for the whole record; otherwise the field's name is appended.
        source.OnDataChange = [this](DataSource&, Field* f) {
            trace << (f ? QStringLiteral("DataChange:") + f->FieldName()
                        : QStringLiteral("DataChange"));
        };
    }
    // The trace so far, emptied.
    QStringList Take() {
        // Copies then clears, so each call returns only what happened since the previous one.
        QStringList t = trace;
        trace.clear();
        return t;
    }

    QStringList trace;
    DataSource source;
};

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default locale is process wide: it is set before opening so texts follow en_US, and
        // TearDown resets it to C so later tests start the same way.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        rs = MakeClients();
        ds.OpenWith(rs);
        // Discards the open trace so each test starts on record 1 with an empty trace.
        rec.Take();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QString Name() const { return ds.FieldByName("Name")->AsString(); }

    DataSet ds;
    // Declared after ds, so ds is constructed before the Recorder hooks it.
    Recorder rec{ds};
    // The record set ds is opened on, kept so tests can check what Post wrote through.
    std::shared_ptr<kx::data::ClientRecordSet> rs;
};

} // namespace kx::dataset::testing
