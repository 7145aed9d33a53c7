// XFS: the primary superblock ("XFSB", big-endian) at the file system's start; the data section is
// its data blocks count times its block size (a log on another device, or a real-time section,
// lies outside the file system's own bytes). Believed when the superblock's fields agree with
// each other as xfs_repair checks them (each size a power of two that its logarithm field
// repeats, the sector no larger than the block, the data blocks filling the last allocation
// group and no more, no mkfs in progress), when a version 5 superblock's CRC-32C holds, and when
// the free-space and inode headers of allocation group 0 (XAGF and XAGI, the next two sectors)
// say group 0: each later group starts with a copy of the superblock, whose groups say their own
// numbers there.
#include <cstring>
#include <vector>

#include "Crc32c.h"
#include "PieceReaders.h"
#include "VolumeFields.h"

namespace {

std::uint64_t Be64(const unsigned char* p) { return static_cast<std::uint64_t>(Be32(p)) << 32 | Be32(p + 4); }

// log2 of `value` when it is a power of two, else -1.
int Log2(std::uint64_t value) {
    if (value == 0 || (value & (value - 1)) != 0) return -1;
    int log = 0;
    while (value >>= 1) ++log;
    return log;
}

}  // namespace

std::optional<Piece> ReadXfs(const PieceSource& source, LONGLONG start) {
    unsigned char block[512];
    if (!source.ReadExactly(start, block, sizeof block) || std::memcmp(block, "XFSB", 4) != 0) return std::nullopt;
    const std::uint32_t blockSize = Be32(block + 4);
    const std::uint64_t dataBlocks = Be64(block + 8);
    const std::uint32_t agBlocks = Be32(block + 84), agCount = Be32(block + 88);
    const unsigned version = Be16(block + 100) & 0x0f, sectorSize = Be16(block + 102), inodeSize = Be16(block + 104);
    const int blockLog = Log2(blockSize), sectorLog = Log2(sectorSize), inodeLog = Log2(inodeSize);
    if (blockLog < 9 || blockLog > 16 || blockLog != block[120] || sectorLog < 9 || sectorLog > 15 ||
        sectorLog != block[121] || sectorSize > blockSize || inodeLog < 8 || inodeLog > 11 || inodeLog != block[122] ||
        version < 1 || version > 5 || block[126] != 0) {
        return std::nullopt;
    }
    if (agCount == 0 || agBlocks == 0 || block[124] > 31 ||
        dataBlocks <= static_cast<std::uint64_t>(agCount - 1) * agBlocks ||
        dataBlocks > static_cast<std::uint64_t>(agCount) * agBlocks || (1ull << block[124]) < agBlocks ||
        (block[124] > 0 && (1ull << (block[124] - 1)) >= agBlocks)) {
        return std::nullopt;
    }
    if (dataBlocks > static_cast<std::uint64_t>(source.Size() - start) / blockSize) return std::nullopt;
    // The superblock sector, and the AGF and AGI sectors after it.
    std::vector<unsigned char> sectors(3 * static_cast<std::size_t>(sectorSize));
    if (!source.ReadExactly(start, sectors.data(), sectors.size())) return std::nullopt;
    if (version == 5) {
        std::vector<unsigned char> copy(sectors.begin(), sectors.begin() + sectorSize);
        std::memset(copy.data() + 224, 0, 4);
        if (Crc32c(copy.data(), copy.size()) != Le32(sectors.data() + 224)) return std::nullopt;
    }
    const unsigned char* agf = sectors.data() + sectorSize;
    const unsigned char* agi = agf + sectorSize;
    if (std::memcmp(agf, "XAGF", 4) != 0 || Be32(agf + 8) != 0 || std::memcmp(agi, "XAGI", 4) != 0 ||
        Be32(agi + 8) != 0) {
        return std::nullopt;
    }
    Piece piece;
    piece.start = start;
    piece.length = static_cast<LONGLONG>(dataBlocks) * blockSize;
    piece.type = "xfs";
    piece.description = "xfs v" + std::to_string(version) + ", " + VolumeText(FieldText(block + 108, 12)) + ", " +
                        std::to_string(dataBlocks) + " blocks of " + std::to_string(blockSize) + ", " +
                        CountText(agCount, "allocation group", "allocation groups");
    piece.end = PieceEnd::Header;
    return piece;
}
