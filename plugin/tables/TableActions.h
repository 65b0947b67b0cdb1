// The table actions as the routing table calls them: opening and closing
// table objects, the grid in a page, navigation and editing, and the
// transfer of fields and records to and from variables.
#pragma once

#include "plugin/base/ActionParams.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnOpenTable: P1 table name, P2 change subroutine.
void OpenTableAction(TADOForm& db, const ActionParams& p);
// vrnCloseTable.
void CloseTableAction(TADOTableForm& t, const ActionParams& p);
// vrnShowGrid (P2 page object) and vrnHideGrid.
void ShowGridAction(TADOTableForm& t, const ActionParams& p);
void HideGridAction(TADOTableForm& t, const ActionParams& p);

// Navigation and editing.
void NextAction(TADOTableForm& t, const ActionParams& p);
void PrevAction(TADOTableForm& t, const ActionParams& p);
void FirstAction(TADOTableForm& t, const ActionParams& p);
void LastAction(TADOTableForm& t, const ActionParams& p);
void GotoRecordAction(TADOTableForm& t, const ActionParams& p);
void AddRecordAction(TADOTableForm& t, const ActionParams& p);
void DeleteRecordAction(TADOTableForm& t, const ActionParams& p);
void DeleteAllAction(TADOTableForm& t, const ActionParams& p);
void EmptyTableAction(TADOTableForm& t, const ActionParams& p);
void SetAutoEditAction(TADOTableForm& t, const ActionParams& p);
void SaveEditsAction(TADOTableForm& t, const ActionParams& p);
void CancelEditsAction(TADOTableForm& t, const ActionParams& p);
void RefreshAction(TADOTableForm& t, const ActionParams& p);

// Transfer: vrnFieldToVar (P2 field, P3 variable, P4 options), vrnRecordToVar
// (P2 variable, P3 options), vrnVarToRecord (P2 record text, P3 options),
// vrnExportBlob (P2 field, P3 file name).
void FieldToVarAction(TADOTableForm& t, const ActionParams& p);
void RecordToVarAction(TADOTableForm& t, const ActionParams& p);
void VarToRecordAction(TADOTableForm& t, const ActionParams& p);
void ExportBlobAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin
