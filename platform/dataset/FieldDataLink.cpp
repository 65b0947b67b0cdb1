/*
 * Passes data-link notifications on to a single-field control through its callbacks, and tracks
 * whether the control's text changed since the field was last shown. GetField finds the field by
 * name on each call. Every refresh clears modified_, so UpdateData writes back only edits made
 * after it.
 */
#include "platform/dataset/FieldDataLink.h"

namespace kx::dataset {

void FieldDataLink::SetFieldName(const QString& name) {
    fieldName_ = name;
    UpdateField();
}

Field* FieldDataLink::GetField() const {
    DataSet* ds = GetDataSet();
    return (Active() && ds && !fieldName_.isEmpty()) ? ds->FindField(fieldName_) : nullptr;
}

void FieldDataLink::UpdateField() {
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

bool FieldDataLink::CanModify() const {
    Field* f = GetField();
    return !ReadOnly() && f && f->CanModify();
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
    // A null field means the whole record changed; a change to any other field leaves the control
    // as it is.
    if (field && field != GetField())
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
    if (GetField() && OnUpdateData)
        OnUpdateData();
    modified_ = false;
}

} // namespace kx::dataset
