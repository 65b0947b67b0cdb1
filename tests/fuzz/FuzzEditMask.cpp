// libFuzzer target: edit masks of fields and of the player's entries accept
// any mask text and any entered text without crashing.
#include "platform/dataset/EditMask.h"
#include "player/EditMask.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kx::fuzz::FuzzInput in(data, size);
    const QString mask = in.text();
    const QString entry = in.text();

    kx::dataset::EditMask field(mask);
    const QString shown = field.Apply(entry);
    field.ValueFromText(shown);
    field.ValueFromText(entry);
    int bad = -1;
    field.Validate(shown, &bad);
    field.ToQtInputMask();
    for (int at = -1; at <= shown.size(); ++at) {
        field.TakesAt(at, entry.isEmpty() ? QChar('0') : entry[0]);
    }
    kx::dataset::FormatMaskText(mask, entry);

    kx::player::EditMask player(mask);
    player.qtMask();
    player.value(entry);
    return 0;
}
