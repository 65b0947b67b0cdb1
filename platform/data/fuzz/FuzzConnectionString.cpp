// libFuzzer target: the connection string parser never crashes, and what it
// writes back parses to the same items.
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kx::data::ConnectionString;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        ConnectionString cs = ConnectionString::parse(text);
        ConnectionString again = ConnectionString::parse(cs.toString());
        if (again.items() != cs.items())
            std::abort();
    } catch (const kx::data::DataError&) {
    }
    return 0;
}
