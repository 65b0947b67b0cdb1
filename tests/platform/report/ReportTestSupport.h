// Shared pieces of the report tests: an application object, a data set over
// rows in memory and a report built from source text.
#pragma once

#include "platform/report/ReportData.h"
#include "platform/report/ReportSource.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace kx::report::test {

// Creates one QApplication for the whole test process the first time it is called and never
// deletes it. argc and argv are static because QApplication keeps referring to them for as long as
// it lives.
inline void ensureApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "report_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// A ReportDataSet over rows held in memory. Field names match without regard to case, and restores
// counts calls to restorePosition so that a test can check the cursor was put back.
class MemoryDataSet : public ReportDataSet {
public:
    MemoryDataSet(QString name, QStringList fields)
        : name_(std::move(name)), fields_(std::move(fields)) {}

    void addRow(const QVariantList& row) { rows_.append(row); }
    void moveTo(qsizetype row) { pos_ = row; }
    qsizetype position() const { return pos_; }
    int restores = 0;

    QString name() const override { return name_; }
    void first() override { pos_ = 0; }
    void next() override { ++pos_; }
    bool eof() const override { return pos_ >= rows_.size(); }
    bool hasField(const QString& field) const override { return index(field) >= 0; }
    QVariant value(const QString& field) const override {
        const qsizetype i = index(field);
        // Gives an invalid QVariant for an unknown field or when the cursor is past the last row.
        // A row shorter than the field list also gives an invalid value, because QList::value
        // returns a default value out of range.
        return i < 0 || eof() ? QVariant() : rows_[pos_].value(i);
    }
    void savePosition() override { saved_ = pos_; }
    void restorePosition() override {
        pos_ = saved_;
        ++restores;
    }

private:
    // Linear search where the first matching field wins. Returns -1 when no field matches.
    qsizetype index(const QString& field) const {
        for (qsizetype i = 0; i < fields_.size(); ++i) {
            if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return -1;
    }
    QString name_;
    QStringList fields_;
    QList<QVariantList> rows_;
    qsizetype pos_ = 0, saved_ = 0;
};

// Parses a source that the test knows to be valid.
inline Report reportFromSource(const QString& source) {
    Report r;
    SourceError err;
    // EXPECT rather than ASSERT, so the function can still return. On a parse failure the error
    // text is recorded and the report is returned as far as it got.
    EXPECT_TRUE(parseReportSource(source, &r, &err)) << err.toString().toStdString();
    return r;
}

// A lookup over a few data sets.
inline DataSetLookup lookupOf(std::initializer_list<ReportDataSet*> sets) {
    QList<ReportDataSet*> list(sets);
    // The lambda holds its own list of the pointers, so the data sets must outlive the lookup. It
    // returns the first set whose name matches regardless of case, and nullptr when none does.
    return [list](const QString& name) -> ReportDataSet* {
        for (ReportDataSet* ds : list) {
            if (ds->name().compare(name, Qt::CaseInsensitive) == 0) {
                return ds;
            }
        }
        return nullptr;
    };
}

} // namespace kx::report::test
