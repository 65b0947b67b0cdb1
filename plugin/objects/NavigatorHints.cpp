/*
 * Keeps the navigator hint text, loaded on first use into a static string that callers may replace
 * through the returned reference, and splits it into a list.
 */
#include "plugin/objects/NavigatorHints.h"

#include "plugin/base/Messages.h"
#include "plugin/base/Tokens.h"

namespace kx::plugin {

std::string& NavigatorHintText() {
    static std::string text = LoadString(msNavigatorHints);
    return text;
}

QStringList NavigatorHintList() {
    QStringList list;
    for (const std::string& item : SplitList(NavigatorHintText(), ',')) {
        list << QString::fromStdString(item);
    }
    return list;
}

} // namespace kx::plugin
