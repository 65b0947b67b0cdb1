// TADOTableForm, the table object: one open table (or statement result) of a
// database object, its data set, the borderless table window with grid and
// navigator, and the host variables that mirror its current record.
//
//   TADOTableForm* t = TADOTableForm::OpenTableObject(db, "Clients", "", true, false);
//   t->LoadStatementResult("SELECT * FROM Clients WHERE City='Oslo'");
//   t->CommitEdits(false);  // before anything that reads or requeries the data
#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "plugin/objects/Relationship.h"

#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class QWindow;

namespace kx::plugin {

class TADOForm;
class TableWindow;
class TableGrid;
struct TableEditors;

// One temporary file that stands for a blob field's value in its variable.
struct TBlobRec {
    QString fieldName;
    QString fileName; // empty while no file stands for the value
};

class TADOTableForm {
public:
    // Finds table `name` of db (any letter case) or creates, opens and
    // registers a new table object. An existing object only takes a non-empty
    // changeSub. openData opens the table's rows; resultOnly marks an object
    // whose name is no table or view (its data come from
    // LoadStatementResult). Reports "The table %s could not be opened." and
    // returns nullptr on failure.
    static TADOTableForm* OpenTableObject(TADOForm& db, const std::string& name,
                                          const std::string& changeSub, bool openData,
                                          bool resultOnly);

    ~TADOTableForm();
    TADOTableForm(const TADOTableForm&) = delete;
    TADOTableForm& operator=(const TADOTableForm&) = delete;

    // --- identity
    const std::string& TableName() const { return tableName_; }
    const std::string& DatabaseID() const { return databaseId_; }
    TADOForm& Owner() const { return *owner_; }
    // "Table" followed by the owner's running count.
    const QString& ComponentName() const { return componentName_; }
    const ProviderDialect& Dialect() const { return dialect_; }
    bool ResultOnly() const { return resultOnly_; }
    // Whether the script set a default for any field (new records get them).
    bool HasFieldDefaults() const;

    // --- components
    kx::dataset::DataSet& ADODataSet() { return *dataSet_; }
    kx::dataset::DataSource& DataSource() { return *dataSource_; }
    TableGrid& DBGrid() const;
    TableWindow& Window() const { return *window_; }

    // --- settings
    const std::string& ChangeSubroutine() const { return changeSub_; }
    void SetChangeSubroutine(const std::string& name) { changeSub_ = name; }
    const std::string& DoubleClickSubroutine() const { return dblClickSub_; }
    void SetDoubleClickSubroutine(const std::string& name) { dblClickSub_ = name; }
    const std::string& RightClickSubroutine() const { return rightClickSub_; }
    void SetRightClickSubroutine(const std::string& name) { rightClickSub_ = name; }
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool on) { autoEdit_ = on; }
    bool GetDefaultValues() const { return getDefaultValues_; }
    void SetGetDefaultValues(bool on) { getDefaultValues_ = on; }
    // Default texts set per field ("" = none; exactly "\"\"" = leave empty).
    void SetFieldDefault(const QString& field, const QString& value);
    QString FieldDefault(const QString& field) const;

    // --- loading and closing
    // Runs statement sql and shows its rows. A statement without rows is no
    // error; other errors are reported and keep the previous rows.
    void LoadStatementResult(const std::string& sql);
    // Field variables cleared, then all rows of the table shown again.
    void ReloadTable();
    // Writes back (AutoEdit), hides the window, empties the status and field
    // variables and deletes the temporary blob files. The owner frees the object.
    void CloseTableObject();
    // True once closed: the object only waits to be freed, and its events,
    // still below a subroutine that closed it, do nothing more.
    bool Closed() const { return closed_; }

    // --- the mirror of the current record
    // Settles the current record: posts a pending edit or writes the changed
    // field variables back. explicitCommit is vrnSaveEdits; otherwise nothing
    // happens while AutoEdit is off.
    void CommitEdits(bool explicitCommit);
    // Copies changed field variables into the record and posts it.
    void WriteBackVariables(bool explicitCommit);
    void ExportField(kx::dataset::Field& field);
    void ExportRecord();
    void ClearFieldVariables();
    void ExportGeneratedFields();
    // Returns silently to bookmark b (when set), then clears it.
    void ReturnToBookmark(kx::dataset::Bookmark& b);
    // The variable name of a field or status suffix: "<db>.<table>.<suffix>".
    std::string VariableName(const QString& suffix) const;
    // VariableName of field f, built once per field of the open data set:
    // moving through a wide table asks for every name twice per record.
    const std::string& FieldVariable(const kx::dataset::Field& f);
    // For a text field: the text its variable gets (trailing blanks cut), as
    // UTF-8 in out; false for other fields. rs, when given, is the data
    // set's BrowsedRecordSet(), asked once for a whole row.
    static bool ExportedText(const kx::dataset::Field& f, const kx::data::RecordSet* rs,
                             std::string& out);
    // ExportField with rs as for ExportedText, and the field's view of the
    // record's rowTextViews when known; false when it reported an error.
    bool ExportFieldFrom(kx::dataset::Field& field, const kx::data::RecordSet* rs,
                         const std::string_view* rowView);

    // --- status and events
    void UpdateRecordStatus();
    void ClearStatusVariables();
    void RunChangeSubroutine();
    // The after-scroll handling, also run directly by other operations.
    void AfterScroll();
    // Grid events (the grid and tests call these).
    void GridDoubleClick();
    void GridRightClick();
    void GridTitleClick();

    // --- the window in a host page
    void ShowInPageObject(const std::string& pageObject);
    void HideFromPageObject();
    const std::string& PageObjectName() const { return pageObject_; }
    void AttachEditControls();
    void DetachEditControls();

    // --- reports
    // While set, the mirror and the status variables are left alone.
    bool InReport() const { return inReport_; }
    void SetInReport(bool on) { inReport_ = on; }
    kx::dataset::Bookmark& ReportBookmark() { return reportBookmark_; }
    // For a report run: saves the position as the report bookmark when asked,
    // sets the in-report mark and takes grid and navigator off the data.
    void DetachViews(bool rememberPosition);
    // Undoes DetachViews: views back, position restored when asked, field and
    // status variables written again, mark cleared.
    void ReattachViews(bool restorePosition);

    // --- navigation and editing actions
    void Next();
    void Prior();
    void First();
    void Last();
    void GotoRecord(int32_t number);
    void AddRecord();
    void DeleteRecord();
    void DeleteAll();
    void EmptyTable();
    void CancelEdits();
    void Refresh();

    // --- search state of vrnFind and vrnFindNext
    uint8_t FindFlags() const { return findFlags_; }
    void SetFindFlags(uint8_t flags) { findFlags_ = flags; }
    const QString& FoundField() const { return foundField_; }
    int FoundColumn() const { return foundColumn_; }
    void SetFound(const QString& field, int column) {
        foundField_ = field;
        foundColumn_ = column;
    }

    // --- relationships in which this object is the master, in definition order
    std::vector<std::unique_ptr<TMasterDetailRec>>& Relationships() { return relationships_; }

    // Removes the grid's external editor for the field and frees the window's
    // component named "_" + fieldName, when there is one.
    void RemoveEditControl(const QString& fieldName);

    // The temporary files now standing for blob values.
    const std::list<TBlobRec>& BlobFiles() const { return blobFiles_; }

private:
    TADOTableForm(TADOForm& owner, const std::string& name);

    void DataSourceDataChange(kx::dataset::Field* field);
    void DataSourceStateChange();
    void DataSetAfterOpen();
    void DataSetBeforeScroll();
    void DataSourceUpdateData();
    // Field := variable for every field whose variable differs (the write-back rules).
    void AssignChangedVariables(bool explicitCommit);
    void DataSetNewRecord();
    void DataSetPostError(const kx::dataset::DatabaseError& error, kx::dataset::DataAction& action);
    void EndScrollMessage(intptr_t wParam);
    void BuildBlobList();
    void ClearBlobList();
    TBlobRec* BlobEntry(const QString& fieldName);
    void RequeryAsShowAll();
    void AssignVariable(kx::dataset::Field& field, const QString& value, bool explicitCommit);
    void AssignBlob(kx::dataset::Field& field, const QString& value, TBlobRec& entry,
                    bool explicitCommit);
    // Disables controls; enables them again without re-exporting.
    void EnableControlsQuietly();
    // The wrapper of the foreign window id, made once per page window.
    QWindow* ForeignPage(int64_t id);
    // Takes the table window off the foreign page and frees the wrapper.
    void ReleaseForeignPage();
    friend class TableWindow;

    TADOForm* owner_;
    std::string tableName_;
    std::string databaseId_;
    QString componentName_;
    ProviderDialect dialect_;
    std::string changeSub_, dblClickSub_, rightClickSub_;
    std::string pageObject_;
    bool autoEdit_ = true;
    bool getDefaultValues_ = true;
    bool resultOnly_ = false;
    bool inReport_ = false;
    bool closed_ = false;
    bool blobListBuilt_ = false;
    bool dataChangeOn_ = true;
    bool dblClickRunning_ = false;
    bool rightClickRunning_ = false;
    kx::dataset::Bookmark reportBookmark_;
    std::list<TBlobRec> blobFiles_;
    std::list<std::pair<QString, QString>> fieldDefaults_;

    std::unique_ptr<kx::dataset::DataSet> dataSet_;
    std::unique_ptr<kx::dataset::DataSource> dataSource_;
    TableWindow* window_ = nullptr; // owned; deleted with the object
    // The one handler on the page widget's destruction, replaced on each move.
    QMetaObject::Connection pageDestroyed_;
    // The wrapper of a foreign page window; kept while the window is shown there.
    std::unique_ptr<QWindow> foreignPage_;
    std::unique_ptr<TableEditors> editors_;
    uint8_t findFlags_ = 0;
    QString foundField_;
    int foundColumn_ = 0;
    std::vector<std::unique_ptr<TMasterDetailRec>> relationships_;
    std::vector<std::string> fieldVariables_; // by field index
    std::uint64_t fieldVariablesVersion_ = 0; // the data set's FieldsVersion
    std::string recNumVariable_, recCountVariable_, stateVariable_;
    // Reused for every field of every move: no allocation per field.
    std::string textBuffer_, variableBuffer_;
    std::vector<std::string_view> rowViews_; // the record's texts, read whole
};

// The same operations as free functions, for the database object.
inline void CloseTableObject(TADOTableForm& t) {
    t.CloseTableObject();
}
inline void CommitEdits(TADOTableForm& t, bool explicitCommit) {
    t.CommitEdits(explicitCommit);
}
inline void DetachViews(TADOTableForm& t, bool rememberPosition) {
    t.DetachViews(rememberPosition);
}
inline void ReattachViews(TADOTableForm& t, bool restorePosition) {
    t.ReattachViews(restorePosition);
}

} // namespace kx::plugin
