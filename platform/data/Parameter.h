// A command parameter, as ADO's Parameter object.
#pragma once

#include "platform/data/DataType.h"

namespace kx::data {

// ADO's ParameterDirectionEnum values.
enum class ParameterDirection {
    Unknown = 0,
    Input = 1,
    Output = 2,
    InputOutput = 3,
    ReturnValue = 4
};

struct Parameter {
    QString name;
    DataType type = DataType::VarWChar;
    ParameterDirection direction = ParameterDirection::Input;
    int size = 0; // characters or bytes for text and binary; 0 = as needed
    Value value;  // null by default; filled after execution for outputs
};

} // namespace kx::data
