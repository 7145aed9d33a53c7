// MBR partition tables (DOS disk labels), 512-byte sectors: the signature 0x55 0xAA at 510 and
// four 16-byte entries at 446, each a status (0x00, or 0x80 for bootable), a type byte, the first
// sector and the sector count. Random bytes match the signature once in 64 KiB, so a sector is a
// table only when every entry checks out: an unused one (type 0) all zero, a used one with a
// valid status, a first sector past the table's own, a sector count, and no two primaries
// overlapping; at least one must be used. An extended partition (type 0x05, 0x0F or 0x85) holds
// a chain of extended boot records (EBRs), each a sector of the same shape whose first entry is
// a logical partition (counted from the EBR) and whose second links the next EBR (counted from
// the extended partition's start); the chain is walked to its end, each EBR after the one before
// and each logical inside the extended partition and after the logical before. A chain that
// breaks makes the table no piece.
//
// The disk image ends at the furthest end of its partitions. Each partition is a piece inside
// it (the extended one holds its logicals), numbered as Linux does: the primaries 1 to 4 by
// their entry, the logicals from 5 in the order of the chain.
//
// Not a table of its own: a protective MBR (an entry of type 0xEE), which belongs to its GPT;
// an EBR (its chain's EBRs are the disk's own members, and a sector whose bytes before the
// entries are all zero, as an EBR's are, is never taken for a disk's first sector: fdisk,
// sfdisk, parted and Windows write a disk identifier at 440).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr LONGLONG kSector = 512;
constexpr int kMostLogicals = 256;  // a bounded walk; more than any tool makes

struct Entry {
    unsigned status = 0;
    unsigned type = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

bool IsExtended(unsigned type) { return type == 0x05 || type == 0x0f || type == 0x85; }

bool AllZeroBytes(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// The entry `index` of the sector; false when it is neither unused and all zero nor used with
// a valid status, a first sector after the sector itself and a sector count.
bool ReadEntry(const unsigned char* sector, int index, Entry& entry) {
    const unsigned char* bytes = sector + 446 + 16 * index;
    entry.status = bytes[0];
    entry.type = bytes[4];
    entry.first = Le32(bytes + 8);
    entry.count = Le32(bytes + 12);
    if (entry.type == 0) return AllZeroBytes(bytes, 16);
    return (entry.status == 0x00 || entry.status == 0x80) && entry.first >= 1 && entry.count >= 1;
}

const char* TypeName(unsigned type) {
    switch (type) {
        case 0x01: return "FAT12";
        case 0x04: return "FAT16 <32M";
        case 0x05: return "extended";
        case 0x06: return "FAT16";
        case 0x07: return "NTFS/exFAT";
        case 0x0b: return "FAT32";
        case 0x0c: return "FAT32 LBA";
        case 0x0e: return "FAT16 LBA";
        case 0x0f: return "extended LBA";
        case 0x11: return "hidden FAT12";
        case 0x14: return "hidden FAT16 <32M";
        case 0x16: return "hidden FAT16";
        case 0x17: return "hidden NTFS/exFAT";
        case 0x1b: return "hidden FAT32";
        case 0x1c: return "hidden FAT32 LBA";
        case 0x1e: return "hidden FAT16 LBA";
        case 0x27: return "Windows recovery";
        case 0x42: return "Windows dynamic";
        case 0x82: return "Linux swap";
        case 0x83: return "Linux";
        case 0x85: return "Linux extended";
        case 0x8e: return "Linux LVM";
        case 0xa5: return "FreeBSD";
        case 0xa6: return "OpenBSD";
        case 0xa8: return "Darwin UFS";
        case 0xa9: return "NetBSD";
        case 0xaf: return "HFS/HFS+";
        case 0xef: return "EFI system";
        case 0xfd: return "Linux RAID";
        default: return nullptr;
    }
}

std::string TypeText(unsigned type) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02x", type);
    const char* name = TypeName(type);
    return name ? std::string(name) + " (" + code + ")" : std::string("type ") + code;
}

Piece PartitionPiece(LONGLONG diskStart, LONGLONG first, LONGLONG count, const std::string& description) {
    Piece piece;
    piece.start = diskStart + first * kSector;
    piece.length = count * kSector;
    piece.type = "partition";
    piece.description = description;
    piece.end = PieceEnd::Header;
    return piece;
}

}  // namespace

std::optional<Piece> ReadMbr(const PieceSource& source, LONGLONG start) {
    unsigned char sector[kSector];
    if (!source.ReadExactly(start, sector, sizeof sector) || sector[510] != 0x55 || sector[511] != 0xaa) {
        return std::nullopt;
    }
    Entry entries[4];
    int used = 0, extended = -1;
    for (int i = 0; i < 4; ++i) {
        if (!ReadEntry(sector, i, entries[i])) return std::nullopt;
        if (entries[i].type == 0xee) return std::nullopt;  // a protective MBR: its GPT's
        if (entries[i].type == 0) continue;
        ++used;
        if (IsExtended(entries[i].type)) {
            if (extended >= 0) return std::nullopt;
            extended = i;
        }
    }
    if (used == 0 || AllZeroBytes(sector, 446)) return std::nullopt;
    // No two primaries overlap.
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (entries[i].type == 0 || entries[j].type == 0) continue;
            const LONGLONG a = entries[i].first, b = entries[j].first;
            if (a < b + entries[j].count && b < a + entries[i].count) return std::nullopt;
        }
    }

    Piece disk;
    disk.start = start;
    disk.type = "mbr";
    disk.end = PieceEnd::Header;
    LONGLONG end = 0;
    for (const Entry& entry : entries) {
        if (entry.type != 0) end = std::max(end, static_cast<LONGLONG>(entry.first) + entry.count);
    }

    // The extended partition's chain of EBRs.
    std::vector<std::pair<Entry, LONGLONG>> logicals;  // each logical, with its first sector on the disk
    if (extended >= 0) {
        const LONGLONG base = entries[extended].first, size = entries[extended].count;
        LONGLONG link = 0;      // the next EBR, counted from the extended partition's start
        LONGLONG usedUpTo = 0;  // the end of the last logical, counted the same way
        for (int count = 0;; ++count) {
            if (count == kMostLogicals || source.Stopped()) return std::nullopt;
            const LONGLONG ebr = base + link;
            unsigned char record[kSector];
            if (!source.ReadExactly(start + ebr * kSector, record, sizeof record)) return std::nullopt;
            if (record[510] != 0x55 || record[511] != 0xaa) return std::nullopt;
            Entry logical, next, unused;
            if (!ReadEntry(record, 0, logical) || !ReadEntry(record, 1, next) || !ReadEntry(record, 2, unused) ||
                unused.type != 0 || !ReadEntry(record, 3, unused) || unused.type != 0) {
                return std::nullopt;
            }
            disk.memberStarts.push_back(start + ebr * kSector);
            if (logical.type == 0) {
                // Only an extended partition without logicals has an empty first EBR.
                if (count > 0 || next.type != 0) return std::nullopt;
                break;
            }
            if (IsExtended(logical.type) || logical.type == 0xee) return std::nullopt;
            const LONGLONG first = link + logical.first;  // from the extended partition's start
            if (first + logical.count > size) return std::nullopt;
            logicals.emplace_back(logical, base + first);
            usedUpTo = first + logical.count;
            if (next.type == 0) break;
            if (!IsExtended(next.type) || next.first < usedUpTo || next.first <= link ||
                static_cast<LONGLONG>(next.first) + next.count > size) {
                return std::nullopt;
            }
            link = next.first;
        }
    }
    disk.length = end * kSector;
    if (disk.length > source.Size() - start) return std::nullopt;

    char id[16];
    std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(Le32(sector + 440)));
    disk.description =
        std::string("mbr, disk id ") + id + ", " + CountText(used, "primary partition", "primary partitions");
    if (extended >= 0) {
        disk.description +=
            ", " + CountText(static_cast<LONGLONG>(logicals.size()), "logical partition", "logical partitions");
    }
    disk.description += ", " + std::to_string(end) + " sectors of 512";
    for (int i = 0; i < 4; ++i) {
        const Entry& entry = entries[i];
        if (entry.type == 0) continue;
        std::string text = "partition " + std::to_string(i + 1) + ", " + TypeText(entry.type);
        if (i == extended) {
            text += ", " + CountText(static_cast<LONGLONG>(logicals.size()), "logical partition", "logical partitions");
        }
        if (entry.status == 0x80) text += ", bootable";
        disk.inside.push_back(PartitionPiece(start, entry.first, entry.count, text));
    }
    // The logicals after the primaries: the scan sorts them by start, and the extended
    // partition, which starts at its first EBR, comes before them.
    for (std::size_t i = 0; i < logicals.size(); ++i) {
        const Entry& entry = logicals[i].first;
        std::string text = "partition " + std::to_string(i + 5) + ", logical, " + TypeText(entry.type);
        if (entry.status == 0x80) text += ", bootable";
        disk.inside.push_back(PartitionPiece(start, logicals[i].second, entry.count, text));
    }
    return disk;
}
