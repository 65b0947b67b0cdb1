#include "platform/dataset/FieldDataLink.h"

namespace kx::dataset {

void FieldDataLink::SetFieldName(const QString& name) {
    fieldName_ = name;
    UpdateField();
}

void FieldDataLink::UpdateField() {
    DataSet* ds = GetDataSet();
    Field* f = (Active() && ds && !fieldName_.isEmpty()) ? ds->FindField(fieldName_) : nullptr;
    field_ = f;
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

bool FieldDataLink::CanModify() const {
    return !ReadOnly() && field_ && field_->CanModify();
}

void FieldDataLink::Reset() {
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::ActiveChanged() {
    UpdateField();
    if (OnActiveChange)
        OnActiveChange();
}

void FieldDataLink::LayoutChanged() {
    UpdateField();
}

void FieldDataLink::RecordChanged(Field* field) {
    if (field && field != field_)
        return;
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::EditingChanged() {
    if (OnEditingChange)
        OnEditingChange();
}

void FieldDataLink::UpdateData() {
    if (!modified_)
        return;
    if (field_ && OnUpdateData)
        OnUpdateData();
    modified_ = false;
}

} // namespace kx::dataset
