// NTFS: a boot sector ("NTFS    " at 3) whose total sectors count every sector but the last,
// which holds the backup boot sector: the volume is total sectors + 1 times the bytes per
// sector. Believed when the block is NTFS's (256 to 4,096 bytes per sector, a power of two
// sectors per cluster (large ones given as a negative power of two), the FAT fields zero, the
// signature 0x55 0xAA), when the backup boot sector at the end holds the same parameter block,
// and when the master file table and its mirror begin with a "FILE" record where the block says.
#include <cstring>

#include "PieceReaders.h"

namespace {

bool PowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

// A record size field: clusters when positive, else 2^-value bytes.
LONGLONG RecordBytes(unsigned char field, LONGLONG clusterSize) {
    const auto value = static_cast<signed char>(field);
    if (value > 0) return value * clusterSize;
    return value < -31 || value == 0 ? 0 : 1LL << -value;
}

bool HasFileRecord(const PieceSource& source, LONGLONG at) {
    unsigned char magic[4];
    return source.ReadExactly(at, magic, sizeof magic) && std::memcmp(magic, "FILE", 4) == 0;
}

}  // namespace

std::optional<Piece> ReadNtfs(const PieceSource& source, LONGLONG start) {
    unsigned char boot[512];
    if (!source.ReadExactly(start, boot, sizeof boot) || std::memcmp(boot + 3, "NTFS    ", 8) != 0 ||
        boot[510] != 0x55 || boot[511] != 0xaa) {
        return std::nullopt;
    }
    const unsigned bytesPerSector = Le16(boot + 11), clusterField = boot[13];
    if (bytesPerSector < 256 || bytesPerSector > 4096 || !PowerOfTwo(bytesPerSector)) return std::nullopt;
    LONGLONG clusterSize;
    if (clusterField <= 0x80) {
        if (!PowerOfTwo(clusterField)) return std::nullopt;
        clusterSize = static_cast<LONGLONG>(clusterField) * bytesPerSector;
    } else if (clusterField >= 0xf4) {  // 2^(256 - field) sectors, up to 4,096
        clusterSize = (1LL << (256 - clusterField)) * bytesPerSector;
    } else {
        return std::nullopt;
    }
    // Reserved sectors, FATs, root entries, 16-bit sectors, sectors per FAT, 32-bit sectors: zero.
    if (Le16(boot + 14) != 0 || boot[16] != 0 || Le16(boot + 17) != 0 || Le16(boot + 19) != 0 || Le16(boot + 22) != 0 ||
        Le32(boot + 32) != 0) {
        return std::nullopt;
    }
    const std::uint64_t totalSectors = Le64(boot + 40);
    const LONGLONG left = source.Size() - start;
    if (totalSectors == 0 || totalSectors >= static_cast<std::uint64_t>(left / bytesPerSector)) return std::nullopt;
    const LONGLONG length = static_cast<LONGLONG>(totalSectors + 1) * bytesPerSector;
    const std::uint64_t clusters =
        static_cast<std::uint64_t>(length - bytesPerSector) / static_cast<std::uint64_t>(clusterSize);
    const std::uint64_t mft = Le64(boot + 48), mirror = Le64(boot + 56);
    const LONGLONG recordSize = RecordBytes(boot[64], clusterSize);
    if (mft >= clusters || mirror >= clusters || recordSize < 256 || recordSize > 65536 ||
        RecordBytes(boot[68], clusterSize) == 0) {
        return std::nullopt;
    }
    // The backup boot sector in the volume's last sector: the same jump, name and parameters.
    unsigned char backup[512];
    if (!source.ReadExactly(start + length - bytesPerSector, backup, sizeof backup) ||
        std::memcmp(backup, boot, 0x54) != 0 || backup[510] != 0x55 || backup[511] != 0xaa) {
        return std::nullopt;
    }
    if (!HasFileRecord(source, start + static_cast<LONGLONG>(mft) * clusterSize) ||
        !HasFileRecord(source, start + static_cast<LONGLONG>(mirror) * clusterSize)) {
        return std::nullopt;
    }
    Piece piece;
    piece.start = start;
    piece.length = length;
    piece.type = "ntfs";
    piece.description = "ntfs, " + std::to_string(totalSectors + 1) + " sectors of " + std::to_string(bytesPerSector) +
                        ", clusters of " + std::to_string(clusterSize);
    piece.end = PieceEnd::Header;
    return piece;
}
