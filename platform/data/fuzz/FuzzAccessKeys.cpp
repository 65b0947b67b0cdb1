// libFuzzer target: any bytes given as an Access file yield keys or nothing,
// and the caller never crashes or hangs; libmdb runs in its own child process,
// so its own faults end only that child. The child's message is decoded from
// any bytes too, and what decodes survives being encoded again.
#include "platform/data/AccessKeys.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kx::data;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto keys = decodeAccessKeys(bytes)) {
        const auto again = decodeAccessKeys(encodeAccessKeys(*keys));
        if (!again || again->size() != keys->size())
            std::abort();
    }
    if (const auto keys = readAccessKeys(bytes, 5000)) {
        for (const AccessTableKeys& t : *keys)
            for (const AccessIndex& i : t.indexes)
                if (i.columns.isEmpty())
                    std::abort();
    }
    return 0;
}
