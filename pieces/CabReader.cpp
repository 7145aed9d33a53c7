// Microsoft cabinet (CAB): "MSCF", the cabinet's size (cbCabinet), the offset of its file
// entries, version 1.3, the counts of folders and files, flags, and (as the flags say) the sizes
// of the reserved areas of the header, of each folder and of each data block, and the names of
// the previous and next cabinets of a set. Each folder gives where its data blocks start and how
// many there are; each block its sizes and a checksum over its data and its own fields. The piece
// is cbCabinet bytes, believed when the reserved fields are zero, the file entries (each with a
// name) lie between the folders and the data, the folders' blocks follow each other in order, every
// block's checksum holds (0: none kept), and the last block ends exactly at cbCabinet.
#include <cstring>
#include <string>

#include "PieceReaders.h"

namespace {

constexpr std::uint16_t kPrevious = 0x1, kNext = 0x2, kReserve = 0x4;
constexpr std::size_t kLongestName = 256;

// The checksum of a data block: the little-endian words of `bytes` exclusive-ored into `initial`,
// the last one to three bytes taken as a word in the other order.
std::uint32_t Checksum(const unsigned char* bytes, std::size_t count, std::uint32_t initial) {
    std::uint32_t sum = initial;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) sum ^= Le32(bytes + i);
    std::uint32_t last = 0;
    for (; i < count; ++i) last = last << 8 | bytes[i];
    return sum ^ last;
}

// A zero-terminated name of at most kLongestName bytes at the walker; false when it has none.
bool Name(ByteWalker& walker, std::string& name) {
    name.clear();
    unsigned char byte = 0;
    while (walker.Next(byte) && byte != 0) {
        if (name.size() == kLongestName) return false;
        name += static_cast<char>(byte);
    }
    return byte == 0;
}

const char* Compression(unsigned type) {
    switch (type & 0x0f) {
        case 0: return "stored";
        case 1: return "MSZIP";
        case 2: return "Quantum";
        case 3: return "LZX";
        default: return nullptr;
    }
}

}  // namespace

std::optional<Piece> ReadCab(const PieceSource& source, LONGLONG start) {
    unsigned char header[40];
    if (!source.ReadExactly(start, header, 36) || std::memcmp(header, "MSCF", 4) != 0) return std::nullopt;
    const std::uint32_t size = Le32(header + 8), filesOffset = Le32(header + 16);
    const unsigned folders = Le16(header + 26), files = Le16(header + 28), flags = Le16(header + 30);
    if (Le32(header + 4) != 0 || Le32(header + 12) != 0 || Le32(header + 20) != 0 || header[24] != 3 || header[25] != 1 ||
        folders == 0 || files == 0 || (flags & ~7u) != 0 || size < 36 || size > source.Size() - start) {
        return std::nullopt;
    }
    LONGLONG position = start + 36;
    unsigned headerReserve = 0, folderReserve = 0, dataReserve = 0;
    if (flags & kReserve) {
        if (!source.ReadExactly(position, header + 36, 4)) return std::nullopt;
        headerReserve = Le16(header + 36);
        folderReserve = header[38];
        dataReserve = header[39];
        position += 4 + headerReserve;
    }
    ByteWalker names(source, position);
    std::string previous, next, name;
    if (flags & kPrevious) {
        if (!Name(names, previous) || !Name(names, name)) return std::nullopt;  // the cabinet and its disk
    }
    if (flags & kNext) {
        if (!Name(names, next) || !Name(names, name)) return std::nullopt;
    }
    position = names.Position();
    const LONGLONG end = start + size;
    if (position + static_cast<LONGLONG>(folders) * (8 + folderReserve) > start + filesOffset || start + filesOffset >= end) {
        return std::nullopt;
    }
    // The files' entries: 16 bytes and a name each, before the first folder's data.
    ByteWalker entries(source, start + filesOffset);
    for (unsigned i = 0; i < files; ++i) {
        unsigned char entry[16];
        if (!entries.Take(entry, sizeof entry) || !Name(entries, name) || name.empty()) return std::nullopt;
        const unsigned folder = Le16(entry + 8);
        if (folder >= folders && folder < 0xfffd) return std::nullopt;
        if (source.Stopped()) return std::nullopt;
    }
    LONGLONG dataEnd = entries.Position();
    const char* compression = nullptr;
    std::vector<unsigned char> block;
    for (unsigned i = 0; i < folders; ++i) {
        unsigned char folder[8];
        if (!source.ReadExactly(position + static_cast<LONGLONG>(i) * (8 + folderReserve), folder, sizeof folder)) return std::nullopt;
        const char* type = Compression(Le16(folder + 6));
        if (type == nullptr) return std::nullopt;
        if (i == 0) compression = type;
        LONGLONG blockAt = start + Le32(folder);
        if (blockAt < dataEnd) return std::nullopt;  // the folders' data in order, after the entries
        for (unsigned count = Le16(folder + 4); count > 0; --count) {
            if (source.Stopped()) return std::nullopt;
            unsigned char fields[8 + 255];
            const std::size_t fieldsSize = 8 + dataReserve;
            if (blockAt + static_cast<LONGLONG>(fieldsSize) > end || !source.ReadExactly(blockAt, fields, fieldsSize)) return std::nullopt;
            const unsigned compressed = Le16(fields + 4), uncompressed = Le16(fields + 6);
            if (compressed == 0 || uncompressed > 0x8000 || blockAt + static_cast<LONGLONG>(fieldsSize) + compressed > end) {
                return std::nullopt;
            }
            block.resize(compressed);
            if (!source.ReadExactly(blockAt + static_cast<LONGLONG>(fieldsSize), block.data(), compressed)) return std::nullopt;
            const std::uint32_t stored = Le32(fields);
            if (stored != 0 && Checksum(fields + 4, fieldsSize - 4, Checksum(block.data(), compressed, 0)) != stored) {
                return std::nullopt;
            }
            blockAt += static_cast<LONGLONG>(fieldsSize) + compressed;
        }
        dataEnd = blockAt;
    }
    if (dataEnd != end) return std::nullopt;
    Piece piece;
    piece.start = start;
    piece.length = size;
    piece.type = "cab";
    piece.end = PieceEnd::Header;
    piece.description = "cab, " + CountText(files, "file", "files") + " in " + CountText(folders, "folder", "folders") +
                        ", " + compression;
    if (flags & kReserve) piece.description += ", " + std::to_string(headerReserve) + " reserved bytes";
    if (!previous.empty()) piece.description += ", after cabinet " + previous;
    if (!next.empty()) piece.description += ", continued in cabinet " + next;
    return piece;
}
