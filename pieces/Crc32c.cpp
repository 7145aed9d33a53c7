// CRC-32C by a table of 256 entries: the readers check a superblock of a few KiB at most.
#include "Crc32c.h"

namespace {

struct Table {
    std::uint32_t entries[256];
    Table() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t crc = i;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82f63b78u & (0u - (crc & 1)));
            entries[i] = crc;
        }
    }
};

}  // namespace

std::uint32_t Crc32c(const void* bytes, std::size_t count, std::uint32_t crc) {
    static const Table table;
    const auto* p = static_cast<const unsigned char*>(bytes);
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i) crc = table.entries[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}
