// squashfs 4.0: a 96-byte little-endian superblock ("hsqs") that says how many bytes the file
// system uses. Its fields must agree with each other: the block size a power of two from 4 KiB
// to 1 MiB equal to 2^block_log, a known compressor, version 4.0, and the tables' starts inside
// the used bytes in the order mksquashfs writes them. mksquashfs pads the image to a multiple of
// 4 KiB: when all bytes up to the next such multiple are zero, they belong to the piece.
#include "PieceReaders.h"

namespace {

const char* CompressorName(unsigned id) {
    static const char* const kNames[] = {"", "gzip", "lzma", "lzo", "xz", "lz4", "zstd"};
    return id >= 1 && id <= 6 ? kNames[id] : nullptr;
}

}  // namespace

std::optional<Piece> ReadSquashfs(const PieceSource& source, LONGLONG start) {
    unsigned char block[96];
    if (!source.ReadExactly(start, block, sizeof block) || Le32(block) != 0x73717368u) return std::nullopt;
    const std::uint32_t blockSize = Le32(block + 12);
    const unsigned blockLog = Le16(block + 22);
    const char* compressor = CompressorName(Le16(block + 20));
    if (blockLog < 12 || blockLog > 20 || blockSize != (1u << blockLog) || !compressor) return std::nullopt;
    if (Le16(block + 28) != 4 || Le16(block + 30) != 0) return std::nullopt;
    const std::uint64_t bytesUsed = Le64(block + 40);
    if (bytesUsed < 96 || bytesUsed > static_cast<std::uint64_t>(source.Size() - start)) return std::nullopt;
    const std::uint64_t idTable = Le64(block + 48), inodeTable = Le64(block + 64), directoryTable = Le64(block + 72);
    if (!(96 <= inodeTable && inodeTable < directoryTable && directoryTable < idTable && idTable < bytesUsed)) {
        return std::nullopt;
    }
    for (const int offset : {56, 80, 88}) {  // xattr, fragment and export tables: absent is all ones
        const std::uint64_t table = Le64(block + offset);
        if (table != ~0ull && (table < directoryTable || table >= bytesUsed)) return std::nullopt;
    }
    LONGLONG end = start + static_cast<LONGLONG>(bytesUsed);
    const LONGLONG paddedEnd = start + RoundUp(static_cast<LONGLONG>(bytesUsed), 4096);
    if (paddedEnd <= source.Size() && AllZero(source, end, paddedEnd - end)) end = paddedEnd;
    Piece piece;
    piece.start = start;
    piece.length = end - start;
    piece.type = "squashfs";
    piece.end = PieceEnd::Header;
    piece.description = std::string("squashfs 4.0, ") + compressor + ", block size " +
                        std::to_string(blockSize / 1024) + "k, " + CountText(Le32(block + 4), "inode", "inodes");
    return piece;
}
