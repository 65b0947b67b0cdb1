// Procedure parameters as publications write them: the data type and
// direction names of a parameter line, and the conversion of a value text
// for a parameter's type.
//
//   kx::data::Value v = TextToParamValue(ftSmallInt, "300");  // 300 as a 16-bit number
//   ApplyParameter(command, "Qty\tInteger\tInput\t0\t12");
#pragma once

#include "platform/data/Command.h"
#include "platform/dataset/FieldKind.h"

#include <string>
#include <string_view>

namespace kx::plugin {

// The field kind a data type name stands for ("String" is 1, "WideString"
// 24, "LargeInt" 25; any case), or -1 for a name that is none.
int ParamTypeFromName(std::string_view name);

// The direction a name stands for ("Input" ... "ReturnValue", any case), or
// -1 for a name that is none.
int ParamDirectionFromName(std::string_view name);

// The provider type that a parameter of field kind `kind` is handed over as.
kx::data::DataType ParamDataType(kx::dataset::FieldKind kind);

// The field kind of a provider parameter type (the data-set layer's mapping).
kx::dataset::FieldKind ParamKind(kx::data::DataType type);

// Converts text for a parameter of kind in the user's locale: whole numbers
// (0 when not a number, cut to the kind's width), booleans ("True", "False"
// or a number), decimal and currency amounts, dates and times in the short
// formats, anything else as text. Throws std::runtime_error naming the text
// when it is no boolean, number, date or time.
kx::data::Value TextToParamValue(kx::dataset::FieldKind kind, const std::string& text);

// Applies one pending line (name TAB type TAB direction TAB size TAB value)
// to the command: a parameter it holds takes the value when it is an input
// (empty text: null), converted by its own type; an unknown name adds a new
// parameter of the line's type, direction (Unknown when missing) and size.
// Throws as TextToParamValue; the command is then as before.
void ApplyParameter(kx::data::Command& command, const std::string& line);

} // namespace kx::plugin
