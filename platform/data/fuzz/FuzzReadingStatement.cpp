// libFuzzer target: telling reading statements from changing ones never
// crashes, calls only what holds SELECT reading, and a text after a leading
// change is never taken for a read.
#include "platform/data/ReadOnlySession.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (kx::data::isReadingStatement(text) && !text.contains(u"select", Qt::CaseInsensitive))
        std::abort();
    if (kx::data::isReadingStatement(QStringLiteral("UPDATE t SET a = 1 ") + text))
        std::abort();
    return 0;
}
