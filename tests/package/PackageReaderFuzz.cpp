// libFuzzer entry for the package reader: any input is either refused with
// PackageError or read completely, never read out of bounds.
#include "package/PackageReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kx::package;
    const Bytes bytes(data, data + size);
    // Both as a bare package and as a launcher file with one appended.
    for (int asLauncher = 0; asLauncher < 2; ++asLauncher) {
        try {
            const PackageReader pkg =
                asLauncher ? PackageReader::fromBytes(bytes) : PackageReader::fromBytes(bytes, 0);
            for (const ItemInfo& item : pkg.items())
                pkg.read(item);
        } catch (const PackageError&) {
        }
    }
    return 0;
}
