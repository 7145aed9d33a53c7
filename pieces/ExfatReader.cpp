// exFAT: a main boot sector ("EXFAT   " at 3) whose volume length, in sectors of 2^9 to 2^12
// bytes, is the volume. The boot region's checksum must hold: the twelfth sector is the 32-bit
// checksum of the eleven before it (leaving out the volume flags and the percent in use),
// repeated. The fields must agree as the format defines them: the bytes that must be zero,
// the FAT after the boot regions, the FATs before the cluster heap, the heap and the root
// directory's cluster inside the volume; the FAT must begin with its two reserved entries
// (0xFFFFFFF8, 0xFFFFFFFF). The backup boot region, the same twelve sectors right after, is
// the volume's own, not a piece of its own.
#include <vector>

#include "PieceReaders.h"

std::optional<Piece> ReadExfat(const PieceSource& source, LONGLONG start) {
    unsigned char boot[512];
    if (!source.ReadExactly(start, boot, sizeof boot) ||
        std::memcmp(boot,
                    "\xeb\x76\x90"
                    "EXFAT   ",
                    11) != 0 ||
        boot[510] != 0x55 || boot[511] != 0xaa) {
        return std::nullopt;
    }
    for (int i = 11; i < 64; ++i) {
        if (boot[i] != 0) return std::nullopt;
    }
    const unsigned sectorShift = boot[108], clusterShift = boot[109], fats = boot[110];
    if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift || fats < 1 || fats > 2) {
        return std::nullopt;
    }
    const std::uint64_t volumeSectors = Le64(boot + 72);
    const std::uint64_t fatOffset = Le32(boot + 80), fatLength = Le32(boot + 84);
    const std::uint64_t heapOffset = Le32(boot + 88), clusters = Le32(boot + 92), rootCluster = Le32(boot + 96);
    if (volumeSectors < (1u << 20) >> sectorShift || fatOffset < 24 || fatLength == 0 ||
        fatOffset + fats * fatLength > heapOffset || heapOffset + (clusters << clusterShift) > volumeSectors ||
        rootCluster < 2 || rootCluster >= clusters + 2 || Le16(boot + 104) >> 8 != 1) {
        return std::nullopt;
    }
    const LONGLONG sectorSize = 1LL << sectorShift;
    if (volumeSectors > static_cast<std::uint64_t>((source.Size() - start) >> sectorShift)) return std::nullopt;

    // The boot region's checksum, over sectors 0 to 10, against sector 11.
    std::vector<unsigned char> region(static_cast<std::size_t>(12 * sectorSize));
    if (!source.ReadExactly(start, region.data(), region.size())) return std::nullopt;
    std::uint32_t checksum = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(11 * sectorSize); ++i) {
        if (i == 106 || i == 107 || i == 112) continue;
        checksum = ((checksum & 1) ? 0x80000000u : 0u) + (checksum >> 1) + region[i];
    }
    for (std::size_t i = static_cast<std::size_t>(11 * sectorSize); i < region.size(); i += 4) {
        if (Le32(region.data() + i) != checksum) return std::nullopt;
    }
    unsigned char fat[8];
    if (!source.ReadExactly(start + static_cast<LONGLONG>(fatOffset) * sectorSize, fat, sizeof fat) ||
        Le32(fat) != 0xfffffff8u || Le32(fat + 4) != 0xffffffffu) {
        return std::nullopt;
    }
    Piece piece;
    piece.start = start;
    piece.length = static_cast<LONGLONG>(volumeSectors) * sectorSize;
    piece.type = "exfat";
    piece.description = "exfat, " + std::to_string(volumeSectors) + " sectors of " + std::to_string(sectorSize) + ", " +
                        std::to_string(clusters) + " clusters of " + std::to_string(sectorSize << clusterShift);
    piece.end = PieceEnd::Header;
    piece.memberStarts.push_back(start + 12 * sectorSize);  // the backup boot region
    return piece;
}
