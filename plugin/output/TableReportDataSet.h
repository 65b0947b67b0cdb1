// A table object's data set as a report sees it: the report walks the table
// window's own rows, so its filter, sort and master-detail restriction apply.
#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/report/ReportData.h"

namespace kx::plugin {

class TableReportDataSet : public kx::report::ReportDataSet {
public:
    // The data set must outlive this object.
    TableReportDataSet(QString name, kx::dataset::DataSet& data)
        : name_(std::move(name)), data_(data) {}

    QString name() const override { return name_; }
    void first() override;
    void next() override;
    bool eof() const override;
    bool hasField(const QString& field) const override;
    // Date-times come as the field shows them; other fields as their values.
    QVariant value(const QString& field) const override;
    // A BLOB's bytes without the file tag a BLOB filled from a file carries.
    QByteArray blob(const QString& field) const override;
    void savePosition() override;
    void restorePosition() override;

private:
    QString name_;
    kx::dataset::DataSet& data_;
    kx::dataset::Bookmark saved_;
    // Set when next() runs off the end. The data set's own end flag is also
    // set by Last, which still leaves a current record the report must print.
    bool pastEnd_ = false;
};

} // namespace kx::plugin
