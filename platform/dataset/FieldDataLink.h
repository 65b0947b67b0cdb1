// The link of a single-field control (an entry field, a date picker, a memo).
//
//   FieldDataLink link;  link.SetDataSource(&src);  link.SetFieldName("Born");
//   link.OnDataChange = [&] { editor.setText(link.GetField() ? link.GetField()->Text() : ""); };
//   link.OnUpdateData = [&] { link.GetField()->SetText(editor.text()); };
//   // on a key press: if (link.Edit()) link.Modified();
#pragma once

#include <QString>
#include <functional>

#include "platform/dataset/DataLink.h"

namespace kx::dataset {

class FieldDataLink : public DataLink {
public:
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The field of that name in the open data set; null otherwise. Looked up
    // on every call, so it never outlives a reopening.
    Field* GetField() const;
    // True when the field exists, the link is not read-only and the data set can change it.
    bool CanModify() const;
    // Marks the control's text as changed, so UpdateData will run at the next post.
    void Modified() { modified_ = true; }
    bool IsModified() const { return modified_; }
    // Forgets the change and shows the field's value again.
    void Reset();

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(Field* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void UpdateField();

    QString fieldName_;
    bool modified_ = false;
};

} // namespace kx::dataset
