// libFuzzer target: the player's reader of publication scripts parses or
// refuses any file without crashing, and the multi-line values it keeps split
// into script lines.
#include "player/PubScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kx::player;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PubScript script;
    QString error;
    if (!script.parse(bytes, &error))
        return 0;
    for (const PubSubroutine& sub : script.subroutines()) {
        sub.lines();
        script.subroutine(sub.name);
    }
    for (const PubPage& page : script.pages()) {
        script.page(page.name);
        for (const PubObject& object : page.objects)
            object.keys.intValue(QStringLiteral("Left"));
    }
    script.header().boolValue(QStringLiteral("Debug"));
    return 0;
}
