// The navigator hints every table window shows (First ... Refresh), shared by
// the whole library until vrnTranslateHints replaces them.
#pragma once

#include <QStringList>

#include <string>

namespace kx::plugin {

// The hint list as one comma-separated text (items with blanks quoted);
// message 104 until it is replaced.
std::string& NavigatorHintText();

// NavigatorHintText() split into its items.
QStringList NavigatorHintList();

} // namespace kx::plugin
