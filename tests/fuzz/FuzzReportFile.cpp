// libFuzzer target: any bytes given as a report file are read or refused
// without crashing, and a report that was read writes back to a file that
// reads again.
#include "platform/report/ReportFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kx::report;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Report report;
    QString detail;
    if (readReportFile(bytes, &report, &detail) != FileStatus::Loaded)
        return 0;
    Report again;
    if (readReportFile(writeReportFile(report), &again, &detail) != FileStatus::Loaded)
        std::abort();
    return 0;
}
