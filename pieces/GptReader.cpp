// GUID partition tables, with 512- or 4096-byte sectors (one table row each: the primary header's
// "EFI PART" lies at the second sector). Everything the table keeps a CRC-32 over is checked:
// a protective MBR in the first sector (an entry of type 0xEE from sector 1); the primary
// header (revision 1.0, its own CRC, at sector 1, its entry array between it and the first
// usable sector); the entry array's CRC; the backup header at the primary's alternate sector
// (its own CRC, pointing back at sector 1, with the same disk GUID, usable sectors and entry
// array CRC) and its own copy of the entry array. The entry array is read only once the primary
// header's CRC holds, and is at most 1 MiB.
//
// The disk image ends with the backup header. Each used entry (a type GUID that is not zero)
// whose sectors lie among the usable ones is a partition inside it, numbered by its entry from 1
// and described with its type (a name for the common type GUIDs) and its name, as the file
// holds it. The protective MBR is part of the GPT, never a piece of its own.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "PieceReaders.h"
#include "VolumeFields.h"

namespace {

constexpr std::uint32_t kMostEntryBytes = 1 << 20;

std::string GuidText(const unsigned char* guid) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(Le32(guid)), Le16(guid + 4), Le16(guid + 6), guid[8], guid[9], guid[10],
                  guid[11], guid[12], guid[13], guid[14], guid[15]);
    return text;
}

const char* TypeName(const std::string& guid) {
    static const struct {
        const char* guid;
        const char* name;
    } kTypes[] = {
        {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "EFI system"},
        {"21686148-6449-6E6F-744E-656564454649", "BIOS boot"},
        {"024DEE41-33E7-11D3-9D69-0008C781F39F", "MBR partition scheme"},
        {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "Microsoft basic data"},
        {"E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Microsoft reserved"},
        {"DE94BBA4-06D1-4D40-A16A-BFD50179D6AC", "Windows recovery"},
        {"5808C8AA-7E8F-42E0-85D2-E1E90434CFB3", "Windows LDM metadata"},
        {"AF9B60A0-1431-4F62-BC68-3311714A69AD", "Windows LDM data"},
        {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", "Linux filesystem"},
        {"0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux swap"},
        {"E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux LVM"},
        {"A19D880F-05FC-4D3B-A006-743F0F84911E", "Linux RAID"},
        {"CA7D7CCB-63ED-4C53-861C-1742536059CC", "Linux LUKS"},
        {"44479540-F297-41B2-9AF7-D131D5F0458A", "Linux root (x86)"},
        {"4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709", "Linux root (x86-64)"},
        {"69DAD710-2CE4-4E3C-B16C-21A1D49ABED3", "Linux root (ARM)"},
        {"B921B045-1DF0-41C3-AF44-4C6F280D3FAE", "Linux root (ARM64)"},
        {"8484680C-9521-48C6-9C11-B0720656F69E", "Linux /usr (x86-64)"},
        {"B0E01050-EE5F-4390-949A-9101B17104E9", "Linux /usr (ARM64)"},
        {"933AC7E1-2EB4-4F13-B844-0E14E2AEF915", "Linux /home"},
        {"3B8F8425-20E0-4F3B-907F-1A25A76F98E8", "Linux /srv"},
        {"4D21B016-B534-45C2-A9FB-5C16E091FD2D", "Linux /var"},
        {"7EC6F557-3BC5-4ACA-B293-16EF5DF639D1", "Linux /var/tmp"},
        {"BC13C2FF-59E6-4262-A352-B275FD6F7172", "Linux extended boot"},
        {"8DA63339-0007-60C0-C436-083AC8230908", "Linux reserved"},
        {"FE3A2A5D-4F32-41A7-B725-ACCC3285A309", "ChromeOS kernel"},
        {"3CB8E202-3B7E-47DD-8A3C-7FF2A13CFCEC", "ChromeOS root"},
        {"48465300-0000-11AA-AA11-00306543ECAC", "Apple HFS+"},
        {"7C3457EF-0000-11AA-AA11-00306543ECAC", "Apple APFS"},
        {"426F6F74-0000-11AA-AA11-00306543ECAC", "Apple boot"},
        {"516E7CB4-6ECF-11D6-8FF8-00022D09712B", "FreeBSD data"},
        {"516E7CB5-6ECF-11D6-8FF8-00022D09712B", "FreeBSD swap"},
        {"516E7CB6-6ECF-11D6-8FF8-00022D09712B", "FreeBSD UFS"},
        {"516E7CBA-6ECF-11D6-8FF8-00022D09712B", "FreeBSD ZFS"},
        {"83BD6B9D-7F41-11DC-BE0B-001560B84F0F", "FreeBSD boot"},
        {"6A898CC3-1DD2-11B2-99A6-080020736631", "ZFS"},
    };
    for (const auto& type : kTypes) {
        if (guid == type.guid) return type.name;
    }
    return nullptr;
}

// The fields of a header that the two copies share, read from `header` once its CRC holds.
struct Header {
    std::uint64_t self = 0, alternate = 0, firstUsable = 0, lastUsable = 0, entriesAt = 0;
    std::uint32_t entryCount = 0, entrySize = 0, entriesCrc = 0;
    unsigned char diskGuid[16] = {};
};

// Checks the header in `sector` (`sectorSize` bytes): its signature, revision, size and CRC.
bool ReadHeader(const unsigned char* sector, std::uint32_t sectorSize, Header& header) {
    if (std::memcmp(sector, "EFI PART", 8) != 0 || Le32(sector + 8) != 0x00010000u) return false;
    const std::uint32_t size = Le32(sector + 12);
    if (size < 92 || size > sectorSize || Le32(sector + 20) != 0) return false;
    std::vector<unsigned char> copy(sector, sector + size);
    std::memset(copy.data() + 16, 0, 4);
    if (crc32(0, copy.data(), size) != Le32(sector + 16)) return false;
    header.self = Le64(sector + 24);
    header.alternate = Le64(sector + 32);
    header.firstUsable = Le64(sector + 40);
    header.lastUsable = Le64(sector + 48);
    std::memcpy(header.diskGuid, sector + 56, 16);
    header.entriesAt = Le64(sector + 72);
    header.entryCount = Le32(sector + 80);
    header.entrySize = Le32(sector + 84);
    header.entriesCrc = Le32(sector + 88);
    return true;
}

// Reads the entry array at `sector` and checks its CRC.
bool ReadEntries(const PieceSource& source, LONGLONG start, std::uint32_t sectorSize, const Header& header,
                 std::vector<unsigned char>& entries) {
    entries.resize(static_cast<std::size_t>(header.entryCount) * header.entrySize);
    return source.ReadExactly(start + static_cast<LONGLONG>(header.entriesAt) * sectorSize, entries.data(),
                              entries.size()) &&
           crc32(0, entries.data(), static_cast<uInt>(entries.size())) == header.entriesCrc;
}

std::optional<Piece> ReadGpt(const PieceSource& source, LONGLONG start, std::uint32_t sectorSize) {
    // The protective MBR.
    unsigned char mbr[512];
    if (!source.ReadExactly(start, mbr, sizeof mbr) || mbr[510] != 0x55 || mbr[511] != 0xaa) return std::nullopt;
    bool protective = false;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* entry = mbr + 446 + 16 * i;
        if (entry[4] == 0xee && Le32(entry + 8) == 1) protective = true;
    }
    if (!protective) return std::nullopt;

    std::vector<unsigned char> sector(sectorSize);
    Header primary;
    if (!source.ReadExactly(start + sectorSize, sector.data(), sectorSize) ||
        !ReadHeader(sector.data(), sectorSize, primary)) {
        return std::nullopt;
    }
    const std::uint64_t entryBytes = static_cast<std::uint64_t>(primary.entryCount) * primary.entrySize;
    const std::uint64_t entrySectors = (entryBytes + sectorSize - 1) / sectorSize;
    if (primary.self != 1 || primary.entriesAt >= primary.alternate || primary.firstUsable > primary.alternate ||
        primary.entryCount == 0 || primary.entrySize < 128 || primary.entrySize % 8 != 0 ||
        entryBytes > kMostEntryBytes || primary.entriesAt < 2 ||
        primary.entriesAt + entrySectors > primary.firstUsable || primary.firstUsable > primary.lastUsable + 1 ||
        primary.lastUsable >= primary.alternate) {
        return std::nullopt;
    }
    const LONGLONG left = source.Size() - start;
    if (primary.alternate >= static_cast<std::uint64_t>(left / sectorSize)) return std::nullopt;
    std::vector<unsigned char> entries, backupEntries;
    if (!ReadEntries(source, start, sectorSize, primary, entries)) return std::nullopt;

    // The backup header and its entry array.
    Header backup;
    if (!source.ReadExactly(start + static_cast<LONGLONG>(primary.alternate) * sectorSize, sector.data(), sectorSize) ||
        !ReadHeader(sector.data(), sectorSize, backup)) {
        return std::nullopt;
    }
    if (backup.self != primary.alternate || backup.alternate != 1 || backup.firstUsable != primary.firstUsable ||
        backup.lastUsable != primary.lastUsable || std::memcmp(backup.diskGuid, primary.diskGuid, 16) != 0 ||
        backup.entryCount != primary.entryCount || backup.entrySize != primary.entrySize ||
        backup.entriesCrc != primary.entriesCrc || backup.entriesAt <= primary.lastUsable ||
        backup.entriesAt >= backup.self || backup.entriesAt + entrySectors > backup.self ||
        !ReadEntries(source, start, sectorSize, backup, backupEntries)) {
        return std::nullopt;
    }

    Piece disk;
    disk.start = start;
    disk.length = static_cast<LONGLONG>(primary.alternate + 1) * sectorSize;
    disk.type = "gpt";
    disk.end = PieceEnd::Header;
    static const unsigned char kUnused[16] = {};
    for (std::uint32_t i = 0; i < primary.entryCount; ++i) {
        const unsigned char* entry = entries.data() + static_cast<std::size_t>(i) * primary.entrySize;
        if (std::memcmp(entry, kUnused, 16) == 0) continue;
        const std::uint64_t first = Le64(entry + 32), last = Le64(entry + 40);
        if (first < primary.firstUsable || last > primary.lastUsable || first > last) continue;
        const std::string type = GuidText(entry);
        const char* typeName = TypeName(type);
        Piece partition;
        partition.start = start + static_cast<LONGLONG>(first) * sectorSize;
        partition.length = static_cast<LONGLONG>(last - first + 1) * sectorSize;
        partition.type = "partition";
        partition.description = "partition " + std::to_string(i + 1) + ", " + (typeName ? typeName : "type " + type);
        const std::string name = Utf16Name(entry + 56, 36);
        if (!name.empty()) partition.description += ", name \"" + name + "\"";
        partition.end = PieceEnd::Header;
        disk.inside.push_back(std::move(partition));
    }
    disk.description = "gpt, disk " + GuidText(primary.diskGuid) + ", " +
                       CountText(static_cast<LONGLONG>(disk.inside.size()), "partition", "partitions") + ", " +
                       std::to_string(primary.alternate + 1) + " sectors of " + std::to_string(sectorSize);
    return disk;
}

}  // namespace

std::optional<Piece> ReadGpt512(const PieceSource& source, LONGLONG start) { return ReadGpt(source, start, 512); }
std::optional<Piece> ReadGpt4096(const PieceSource& source, LONGLONG start) { return ReadGpt(source, start, 4096); }
