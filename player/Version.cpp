// The player's file version as the launcher reads it: the ELF section
// .kxversion with major, minor, release and build as little-endian uint16.
#include <cstdint>

extern "C" {
__attribute__((used, section(".kxversion")))
extern const std::uint16_t kxPlayerFileVersion[4] = {5, 8, 4, 0};
}
