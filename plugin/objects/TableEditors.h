// The external cell editors of a table window: the date, time and memo
// components a page places beside the grid, found by name ("_" + field name).
#pragma once

#include "platform/dataset/FieldDataLink.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>

namespace kx::plugin {

// One external cell editor component.
struct EditorComponent {
    enum Kind { ekDate, ekTime, ekMemo } kind;
    QWidget* widget;
    std::unique_ptr<kx::dataset::FieldDataLink> link;
};

// Components of the table window found by name.
struct TableEditors {
    std::map<QString, EditorComponent> byName;
};

} // namespace kx::plugin
