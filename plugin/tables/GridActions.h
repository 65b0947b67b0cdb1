// The grid appearance actions: grid and field properties, columns, row heights, background and
// hints.
#pragma once

#include "plugin/base/ActionParams.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnSetGridProperties.
void SetGridPropertiesAction(TADOTableForm& t, const ActionParams& p);
// vrnSetFieldProperties.
void SetFieldPropertiesAction(TADOTableForm& t, const ActionParams& p);
// vrnGetActiveField.
void GetActiveFieldAction(TADOTableForm& t, const ActionParams& p);
// vrnSetColumnTitles.
void SetColumnTitlesAction(TADOTableForm& t, const ActionParams& p);
// vrnSetColumnOrder.
void SetColumnOrderAction(TADOTableForm& t, const ActionParams& p);
// vrnSetColumnWidths.
void SetColumnWidthsAction(TADOTableForm& t, const ActionParams& p);
// vrnGetColumnWidths.
void GetColumnWidthsAction(TADOTableForm& t, const ActionParams& p);
// vrnSetRowHeight.
void SetRowHeightAction(TADOTableForm& t, const ActionParams& p);
// vrnGetRowHeight.
void GetRowHeightAction(TADOTableForm& t, const ActionParams& p);
// vrnTranslateHints.
void TranslateHintsAction(const ActionParams& p);
// vrnSetGridBackground.
void SetGridBackgroundAction(TADOTableForm& t, const ActionParams& p);
// vrnGetGridClientInfo.
void GetGridClientInfoAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin
