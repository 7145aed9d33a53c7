// ELF: 32 or 64 bit, little- or big-endian. The identification bytes must be known values (class,
// byte order, version 1, zero padding) and the header's sizes must be the ones of its class. An
// ELF file keeps no total length: the piece ends at the furthest of what the header points at,
// the header itself, the program header table, each segment's bytes in the file, each section's
// bytes (except SHT_NOBITS ones, which take no room in the file) and the section header table.
// All of it must lie inside the file.
#include <algorithm>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kNoBits = 8;             // SHT_NOBITS: a section with no bytes in the file
constexpr std::size_t kLongestTable = 4u << 20;  // 65,535 entries of 64 bytes fit

struct Fields {
    bool wide;    // 64 bit
    bool little;  // little-endian
    std::uint64_t Half(const unsigned char* p) const { return little ? Le16(p) : Be16(p); }
    std::uint64_t Word(const unsigned char* p) const { return little ? Le32(p) : Be32(p); }
    std::uint64_t Address(const unsigned char* p) const {
        if (!wide) return Word(p);
        return little ? Le64(p) : static_cast<std::uint64_t>(Be32(p)) << 32 | Be32(p + 4);
    }
};

// Passes each entry of a table of `count` entries of `entrySize` bytes at `offset` from the
// piece's start to `check`, through a small buffer: a table is read only while its entries hold.
template <typename Check>
bool WalkTable(const PieceSource& source, LONGLONG start, std::uint64_t offset, std::uint64_t count,
               std::uint64_t entrySize, Check check) {
    const std::uint64_t size = count * entrySize;
    const std::uint64_t available = static_cast<std::uint64_t>(source.Size() - start);
    if (size > kLongestTable || offset > available || size > available - offset) return false;
    unsigned char buffer[16384];
    const std::uint64_t perRead = sizeof buffer / entrySize;  // entries are 32 to 64 bytes
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t entries = std::min(perRead, count - done);
        if (!source.ReadExactly(start + static_cast<LONGLONG>(offset + done * entrySize), buffer, entries * entrySize)) {
            return false;
        }
        for (std::uint64_t i = 0; i < entries; ++i) {
            if (!check(done + i, buffer + i * entrySize)) return false;
        }
        done += entries;
    }
    return true;
}

}  // namespace

std::optional<Piece> ReadElf(const PieceSource& source, LONGLONG start) {
    unsigned char header[64];
    if (!source.ReadExactly(start, header, 52) || std::memcmp(header, "\x7f" "ELF", 4) != 0) return std::nullopt;
    if (header[4] < 1 || header[4] > 2 || header[5] < 1 || header[5] > 2 || header[6] != 1) return std::nullopt;
    for (int i = 9; i < 16; ++i) {
        if (header[i] != 0) return std::nullopt;
    }
    const Fields fields{header[4] == 2, header[5] == 1};
    if (fields.wide && !source.ReadExactly(start, header, 64)) return std::nullopt;
    // Offsets of the fields after e_entry, which is 4 or 8 bytes wide.
    const int entrySize = fields.wide ? 8 : 4;
    const unsigned char* after = header + 24 + entrySize;
    const std::uint64_t programOffset = fields.Address(after);
    const std::uint64_t sectionOffset = fields.Address(after + entrySize);
    const unsigned char* sizes = after + 2 * entrySize + 4;  // past e_flags
    const std::uint64_t headerSize = fields.Half(sizes), programEntry = fields.Half(sizes + 2),
                        programCount = fields.Half(sizes + 4), sectionEntry = fields.Half(sizes + 6),
                        sectionCount = fields.Half(sizes + 8), namesIndex = fields.Half(sizes + 10);
    const std::uint64_t type = fields.Half(header + 16);
    if (fields.Word(header + 20) != 1 || type < 1 || type > 4) return std::nullopt;
    if (headerSize != (fields.wide ? 64u : 52u)) return std::nullopt;
    if (programCount > 0 && (programEntry != (fields.wide ? 56u : 32u) || programOffset < headerSize)) return std::nullopt;
    if (sectionCount > 0 && (sectionEntry != (fields.wide ? 64u : 40u) || sectionOffset < headerSize ||
                             namesIndex >= sectionCount)) {
        return std::nullopt;
    }
    if (sectionCount == 0 && sectionOffset != 0) return std::nullopt;  // over 65,279 sections: not handled

    const std::uint64_t available = static_cast<std::uint64_t>(source.Size() - start);
    std::uint64_t end = headerSize;
    // Adds the range [offset, offset + size) to the piece; false when it leaves the file.
    const auto extend = [&](std::uint64_t offset, std::uint64_t size) {
        if (offset > available || size > available - offset) return false;
        end = std::max(end, offset + size);
        return true;
    };
    if (programCount > 0) {
        if (!extend(programOffset, programCount * programEntry)) return std::nullopt;
        const bool entriesFit = WalkTable(source, start, programOffset, programCount, programEntry,
                                          [&](std::uint64_t, const unsigned char* entry) {
            // p_offset and p_filesz: 32 bit at 4 and 16, 64 bit at 8 and 32.
            const std::uint64_t offset = fields.Address(entry + (fields.wide ? 8 : 4));
            const std::uint64_t size = fields.Address(entry + (fields.wide ? 32 : 16));
            return extend(offset, size);
        });
        if (!entriesFit) return std::nullopt;
    }
    if (sectionCount > 0) {
        if (!extend(sectionOffset, sectionCount * sectionEntry)) return std::nullopt;
        const bool entriesFit = WalkTable(source, start, sectionOffset, sectionCount, sectionEntry,
                                          [&](std::uint64_t i, const unsigned char* entry) {
            if (fields.Word(entry + 4) == kNoBits) return true;
            // sh_offset and sh_size: 32 bit at 16 and 20, 64 bit at 24 and 32.
            const std::uint64_t offset = fields.Address(entry + (fields.wide ? 24 : 16));
            const std::uint64_t size = fields.Address(entry + (fields.wide ? 32 : 20));
            return i == 0 ? (offset == 0 && size == 0) : extend(offset, size);
        });
        if (!entriesFit) return std::nullopt;
    }
    static const char* const kTypes[] = {"", "relocatable", "executable", "shared object", "core"};
    Piece piece;
    piece.start = start;
    piece.length = static_cast<LONGLONG>(end);
    piece.type = "elf";
    piece.end = PieceEnd::Header;
    piece.description = std::string("elf, ") + (fields.wide ? "64" : "32") + "-bit " +
                        (fields.little ? "little" : "big") + "-endian " + kTypes[type] + ", machine " +
                        std::to_string(fields.Half(header + 18)) + ", " + CountText(static_cast<LONGLONG>(sectionCount), "section", "sections");
    return piece;
}
