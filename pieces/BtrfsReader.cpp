// btrfs: the primary superblock, 64 KiB into the device, its magic "_BHRfS_M" at 0x40 in it. The
// device's bytes are the size its superblock gives (the device item's total bytes, which with one
// device are the file system's total bytes too). Believed when the superblock's CRC-32C holds
// (over its 4 KiB after the checksum field; other checksum types are not recognised), when it
// says it lies at 64 KiB (the mirror copies at 64 MiB and 256 GiB say where they lie), and when
// its sector and node sizes are powers of two from 4 KiB to 64 KiB.
#include <cstring>

#include "Crc32c.h"
#include "PieceReaders.h"
#include "VolumeFields.h"

namespace {

constexpr LONGLONG kSuperblock = 0x10000;

bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

std::optional<Piece> ReadBtrfs(const PieceSource& source, LONGLONG start) {
    unsigned char block[4096];
    if (!source.ReadExactly(start + kSuperblock, block, sizeof block) ||
        std::memcmp(block + 0x40, "_BHRfS_M", 8) != 0) {
        return std::nullopt;
    }
    if (Le64(block + 0x30) != static_cast<std::uint64_t>(kSuperblock) || Le16(block + 0xc4) != 0) return std::nullopt;
    if (Crc32c(block + 0x20, sizeof block - 0x20) != Le32(block)) return std::nullopt;
    const std::uint32_t sectorSize = Le32(block + 0x90), nodeSize = Le32(block + 0x94);
    if (!PowerOfTwo(sectorSize) || sectorSize < 4096 || sectorSize > 65536 || !PowerOfTwo(nodeSize) ||
        nodeSize < sectorSize || nodeSize > 65536) {
        return std::nullopt;
    }
    const std::uint64_t totalBytes = Le64(block + 0x70), devices = Le64(block + 0x88);
    const std::uint64_t deviceBytes = Le64(block + 0xc9 + 8);
    if (devices == 0 || (devices == 1 && deviceBytes != totalBytes) || deviceBytes > totalBytes ||
        deviceBytes < static_cast<std::uint64_t>(kSuperblock) + sizeof block ||
        deviceBytes > static_cast<std::uint64_t>(source.Size() - start)) {
        return std::nullopt;
    }
    Piece piece;
    piece.start = start;
    piece.length = static_cast<LONGLONG>(deviceBytes);
    piece.type = "btrfs";
    piece.description = "btrfs, " + VolumeText(FieldText(block + 0x12b, 256)) + ", " +
                        CountText(static_cast<LONGLONG>(devices), "device", "devices") + ", sectors of " +
                        std::to_string(sectorSize) + ", nodes of " + std::to_string(nodeSize);
    piece.end = PieceEnd::Header;
    return piece;
}
