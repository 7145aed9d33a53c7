// FAT12, FAT16 and FAT32: a boot sector with the BIOS parameter block, found by its file system
// type text ("FAT12   ", "FAT16   " or "FAT     " at 54, "FAT32   " at 82, each after the
// extended boot signature 0x29, as mkfs.fat and Windows write them). The volume is the non-zero
// one of the 16- and 32-bit total sector counts (when both are set they must agree) times the
// bytes per sector. The block must check out as the FAT format defines it: a jump
// instruction, 512 to 4,096 bytes per sector, a power of two sectors per cluster, reserved
// sectors, one or two FATs, a valid media byte, the signature 0x55 0xAA at 510, and FATs large
// enough for the clusters. The type comes from the count of clusters, as the format
// says (under 4,085 FAT12, under 65,525 FAT16, else FAT32), and must fit the block's layout.
// The first FAT, and the second where there are two, must begin with the media byte and 0xFF
// 0xFF (FAT32: its first entry all ones in its 28 bits); a FAT32's FSInfo sector must hold its
// three signatures, and its backup boot sector (the same bytes, 6 sectors on) is the volume's
// own, not a piece of its own.
#include <cstring>

#include "PieceReaders.h"
#include "VolumeFields.h"

namespace {

bool PowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

std::optional<Piece> ReadFat(const PieceSource& source, LONGLONG start) {
    unsigned char boot[512];
    if (!source.ReadExactly(start, boot, sizeof boot) || boot[510] != 0x55 || boot[511] != 0xaa) return std::nullopt;
    if (!((boot[0] == 0xeb && boot[2] == 0x90) || boot[0] == 0xe9)) return std::nullopt;
    const unsigned bytesPerSector = Le16(boot + 11), sectorsPerCluster = boot[13], reserved = Le16(boot + 14);
    const unsigned fats = boot[16], rootEntries = Le16(boot + 17), media = boot[21];
    if (bytesPerSector < 512 || bytesPerSector > 4096 || !PowerOfTwo(bytesPerSector) ||
        !PowerOfTwo(sectorsPerCluster) || sectorsPerCluster > 128 || reserved == 0 || fats < 1 || fats > 2 ||
        (media != 0xf0 && media < 0xf8)) {
        return std::nullopt;
    }
    const std::uint32_t total16 = Le16(boot + 19), total32 = Le32(boot + 32);
    if (total16 != 0 && total32 != 0 && total32 != total16) return std::nullopt;
    const std::uint64_t totalSectors = total16 != 0 ? total16 : total32;
    const bool wide = Le16(boot + 22) == 0;  // the FAT32 layout: the FAT's size in the 32-bit field
    const std::uint64_t fatSectors = wide ? Le32(boot + 36) : Le16(boot + 22);
    // The extended block, with its signature and type text, after the fields of the layout.
    const unsigned char* extended = boot + (wide ? 64 : 36);
    if (extended[2] != 0x29) return std::nullopt;
    if (wide ? std::memcmp(extended + 18, "FAT32   ", 8) != 0 : std::memcmp(extended + 18, "FAT", 3) != 0) {
        return std::nullopt;
    }
    if (wide && (rootEntries != 0 || total16 != 0)) return std::nullopt;
    if (!wide && rootEntries == 0) return std::nullopt;
    const std::uint64_t rootSectors = (rootEntries * 32ull + bytesPerSector - 1) / bytesPerSector;
    const std::uint64_t dataStart = reserved + fats * fatSectors + rootSectors;
    if (fatSectors == 0 || totalSectors <= dataStart) return std::nullopt;
    const std::uint64_t clusters = (totalSectors - dataStart) / sectorsPerCluster;
    const int bits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
    if ((bits == 32) != wide || clusters == 0) return std::nullopt;
    // Room in each FAT for the two reserved entries and one a cluster (FAT32's are 28 bits in 32).
    if (fatSectors * bytesPerSector * 8 / static_cast<unsigned>(bits) < clusters + 2) return std::nullopt;
    const LONGLONG length = static_cast<LONGLONG>(totalSectors * bytesPerSector);
    if (length > source.Size() - start) return std::nullopt;

    for (unsigned copy = 0; copy < fats; ++copy) {
        unsigned char entries[4];
        const LONGLONG at = start + static_cast<LONGLONG>((reserved + copy * fatSectors) * bytesPerSector);
        if (!source.ReadExactly(at, entries, sizeof entries)) return std::nullopt;
        if (entries[0] != media || entries[1] != 0xff || entries[2] != 0xff) return std::nullopt;
        if (bits == 32 && (entries[3] & 0x0f) != 0x0f) return std::nullopt;
    }
    Piece piece;
    if (wide) {
        const std::uint32_t rootCluster = Le32(boot + 44);
        if (rootCluster < 2 || rootCluster >= clusters + 2) return std::nullopt;
        const unsigned infoSector = Le16(boot + 48), backupSector = Le16(boot + 50);
        if (infoSector != 0 && infoSector != 0xffff) {
            unsigned char info[512];
            if (infoSector >= reserved ||
                !source.ReadExactly(start + static_cast<LONGLONG>(infoSector) * bytesPerSector, info, sizeof info) ||
                Le32(info) != 0x41615252u || Le32(info + 484) != 0x61417272u || Le32(info + 508) != 0xaa550000u) {
                return std::nullopt;
            }
        }
        if (backupSector != 0 && backupSector != 0xffff && backupSector < reserved) {
            piece.memberStarts.push_back(start + static_cast<LONGLONG>(backupSector) * bytesPerSector);
        }
    }
    std::string label = FieldText(extended + 7, 11);
    if (label == "NO NAME") label.clear();
    piece.start = start;
    piece.length = length;
    piece.type = "fat" + std::to_string(bits);
    piece.description = piece.type + ", " + VolumeText(label) + ", " + std::to_string(totalSectors) + " sectors of " +
                        std::to_string(bytesPerSector) + ", " + std::to_string(clusters) + " clusters of " +
                        std::to_string(sectorsPerCluster * bytesPerSector);
    piece.end = PieceEnd::Header;
    return piece;
}
