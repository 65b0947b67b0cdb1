// libFuzzer target: any bytes given as a picture decode to a picture or to
// nothing, within the caps, without crashing or hanging. Our own decoders are
// also driven directly, so that inputs need not first pass the sniffing.
#include "platform/imaging/Metafile.h"
#include "platform/imaging/PcxDecoder.h"
#include "platform/imaging/Picture.h"
#include "platform/imaging/TgaDecoder.h"

#include <QGuiApplication>

#include <cstdlib>

namespace {

// Smaller caps than the product's keep each run quick; the checks are the same.
constexpr int kSide = 1024;
constexpr qsizetype kBytes = 16 * 1024 * 1024;

void check(const QImage& image, int side) {
    if (!image.isNull() && (image.width() > side || image.height() > side)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "kx_fuzz_Picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv); // Qt SVG draws fonts
    (void)app;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    using namespace kx::imaging;
    check(decodePicture(bytes), kMaxPictureSide);
    check(decodePcx(bytes, kSide, kBytes), kSide);
    check(decodeTga(bytes, kSide, kBytes), kSide);
    wmfRecordsSound(bytes);
    emfRecordsSound(bytes);
    sniffPicture(bytes, size > 0 ? qsizetype(data[0] % 8) : 0);
    return 0;
}
