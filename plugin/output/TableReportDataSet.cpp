/*
 * Adapts a table object's data set to the report engine's cursor. first and next move the record,
 * and eof turns true once next passes the last record, or when the set is inactive or empty.
 * Fields are looked up by name, dates come back as text, and savePosition and restorePosition wrap
 * a bookmark around a run.
 */
#include "plugin/output/TableReportDataSet.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/FieldKind.h"
#include "plugin/objects/BlobFile.h"

namespace kx::plugin {

void TableReportDataSet::first() {
    pastEnd_ = false;
    if (data_.Active()) {
        data_.First();
    }
}

void TableReportDataSet::next() {
    if (data_.Active()) {
        data_.Next();
        // pastEnd_ records the step past the end; first and restorePosition clear it.
        pastEnd_ = data_.Eof();
    }
}

bool TableReportDataSet::eof() const {
    return !data_.Active() || data_.IsEmpty() || pastEnd_;
}

bool TableReportDataSet::hasField(const QString& field) const {
    return data_.Active() && data_.FindField(field) != nullptr;
}

QVariant TableReportDataSet::value(const QString& field) const {
    kx::dataset::Field* f = data_.Active() ? data_.FindField(field) : nullptr;
    if (f == nullptr || f->IsNull()) {
        return {};
    }
    // Dates print in the locale's form, as the grid and the field variables show them.
    if (kx::dataset::IsDateTimeKind(f->DataType())) {
        return f->AsString();
    }
    return f->Value();
}

QByteArray TableReportDataSet::blob(const QString& field) const {
    const QByteArray bytes = value(field).toByteArray();
    if (bytes.isEmpty()) {
        return bytes;
    }
    const BlobContent content = InspectBlob(bytes);
    // Bytes are cut to the part InspectBlob locates; when its end is not past its start, the bytes
    // come back whole.
    if (content.length <= content.start) {
        return bytes;
    }
    return bytes.mid(content.start, content.length - content.start);
}

void TableReportDataSet::savePosition() {
    saved_ = data_.Active() ? data_.GetBookmark() : kx::dataset::Bookmark();
}

void TableReportDataSet::restorePosition() {
    pastEnd_ = false;
    // A bookmark that is no longer valid, or an empty one saved while inactive, leaves the record
    // where it is.
    if (data_.Active() && data_.BookmarkValid(saved_)) {
        data_.GotoBookmark(saved_);
    }
}

} // namespace kx::plugin
