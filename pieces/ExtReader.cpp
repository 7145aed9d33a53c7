// ext2, ext3 and ext4: the superblock 1,024 bytes into the file system, its magic 0xEF53 at 56.
// The file system is its blocks count (the high half too with the 64bit feature) times its block
// size. The superblock's fields must agree as the kernel requires before it mounts one: a block
// size from 1 KiB to 64 KiB, the first data block 1 with 1 KiB blocks and 0 otherwise, groups
// whose blocks and inodes fit a bitmap block, and an inodes count that is the inodes per group
// times the number of groups; revision 0 or 1, with an inode size that is a power of two from
// 128 to the block size. Only group 0's superblock starts a piece: the backup copies in later
// groups say their group's number. With metadata checksums (ro_compat metadata_csum) the
// superblock's own CRC-32C must hold. Group 0's descriptor must lead to the root directory's
// inode (with metadata checksums, its CRC-32C holding): a copy of the superblock that the
// journal logged, inside the file system, leads nowhere and is no piece.
//
// The type follows the features, as blkid names them: ext4 with any of ext4's own (extents,
// 64bit, flex_bg, huge files, group descriptor or metadata checksums, ...), else ext3 with a
// journal, else ext2.
#include <cstring>

#include "Crc32c.h"
#include "PieceReaders.h"
#include "VolumeFields.h"

namespace {

constexpr std::uint32_t kCompatJournal = 0x4;
constexpr std::uint32_t kIncompatJournalDevice = 0x8;
constexpr std::uint32_t kIncompat64Bit = 0x80;
constexpr std::uint32_t kIncompatCsumSeed = 0x2000;
constexpr std::uint32_t kIncompatExt4 =
    0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000;
constexpr std::uint32_t kRoCompatBigalloc = 0x200;
constexpr std::uint32_t kRoCompatMetadataCsum = 0x400;
constexpr std::uint32_t kRoCompatExt4 = 0x8 | 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400 | 0x2000 | 0x8000;

// The CRC-32C register as the kernel's ext4_chksum keeps it: no inversion before or after.
std::uint32_t Chksum(std::uint32_t from, const void* bytes, std::size_t count) { return ~Crc32c(bytes, count, ~from); }

// Group 0's descriptor, after the superblock's block, gives the inode table; its second inode is
// the root directory, which must be one (and, with metadata checksums, hold its inode's CRC-32C).
// A copy of the superblock elsewhere (the journal logs the superblock's block) does not find it.
bool RootDirectoryChecksOut(const PieceSource& source, LONGLONG start, const unsigned char* super, LONGLONG blockSize,
                            std::uint64_t blocks) {
    const std::uint32_t incompat = Le32(super + 0x60), roCompat = Le32(super + 0x64);
    const bool wide = (incompat & kIncompat64Bit) && Le16(super + 0xfe) >= 64;
    unsigned char descriptor[64];
    const LONGLONG descriptorAt = start + (Le32(super + 0x14) + 1) * blockSize;
    if (!source.ReadExactly(descriptorAt, descriptor, wide ? 64 : 32)) return false;
    std::uint64_t inodeTable = Le32(descriptor + 8);
    if (wide) inodeTable |= static_cast<std::uint64_t>(Le32(descriptor + 0x28)) << 32;
    const unsigned inodeSize = Le32(super + 0x4c) == 0 ? 128 : Le16(super + 0x58);
    if (inodeTable == 0 || inodeTable >= blocks) return false;
    unsigned char inode[1024];
    if (inodeSize > sizeof inode) return false;
    const LONGLONG inodeAt = start + static_cast<LONGLONG>(inodeTable) * blockSize + inodeSize;  // inode 2, the second
    if (!source.ReadExactly(inodeAt, inode, inodeSize)) return false;
    if ((Le16(inode) & 0xf000) != 0x4000 || Le16(inode + 0x1a) < 2) return false;  // a directory with its links
    if (!(roCompat & kRoCompatMetadataCsum)) return true;
    // Where the checksums start: the superblock's own value when its feature says so, else the
    // checksum of the UUID.
    const std::uint32_t first = (incompat & kIncompatCsumSeed) ? Le32(super + 0x270) : Chksum(~0u, super + 0x68, 16);
    const unsigned char number[4] = {2, 0, 0, 0};
    std::uint32_t crc = Chksum(Chksum(first, number, 4), inode + 0x64, 4);  // the inode's number and generation
    const bool high = inodeSize > 128 && Le16(inode + 0x80) >= 4;          // the upper half of the checksum is kept
    const std::uint32_t stored = Le16(inode + 0x7c) | (high ? static_cast<std::uint32_t>(Le16(inode + 0x82)) << 16 : 0);
    std::memset(inode + 0x7c, 0, 2);
    if (high) std::memset(inode + 0x82, 0, 2);
    crc = Chksum(crc, inode, inodeSize);
    return (high ? crc : crc & 0xffff) == stored;
}

}  // namespace

std::optional<Piece> ReadExt(const PieceSource& source, LONGLONG start) {
    unsigned char block[1024];
    if (!source.ReadExactly(start + 1024, block, sizeof block) || Le16(block + 0x38) != 0xef53) return std::nullopt;
    const std::uint32_t logBlockSize = Le32(block + 0x18);
    if (logBlockSize > 6) return std::nullopt;
    const LONGLONG blockSize = 1024LL << logBlockSize;
    const std::uint32_t firstDataBlock = Le32(block + 0x14);
    if (firstDataBlock != (blockSize == 1024 ? 1u : 0u)) return std::nullopt;
    const std::uint32_t compat = Le32(block + 0x5c), incompat = Le32(block + 0x60), roCompat = Le32(block + 0x64);
    if (incompat & kIncompatJournalDevice) return std::nullopt;  // an external journal, not a file system
    std::uint64_t blocks = Le32(block + 0x04);
    if (incompat & kIncompat64Bit) blocks |= static_cast<std::uint64_t>(Le32(block + 0x150)) << 32;
    const std::uint32_t blocksPerGroup = Le32(block + 0x20), inodesPerGroup = Le32(block + 0x28);
    const std::uint32_t inodes = Le32(block + 0x00);
    if (blocks <= firstDataBlock || blocksPerGroup == 0 || inodesPerGroup == 0 ||
        inodesPerGroup > 8 * static_cast<std::uint64_t>(blockSize)) {
        return std::nullopt;
    }
    if (!(roCompat & kRoCompatBigalloc) && blocksPerGroup > 8 * static_cast<std::uint64_t>(blockSize)) {
        return std::nullopt;
    }
    const std::uint64_t groups = (blocks - firstDataBlock + blocksPerGroup - 1) / blocksPerGroup;
    if (groups * inodesPerGroup != inodes) return std::nullopt;
    if (Le32(block + 0x0c) > blocks || Le32(block + 0x10) > inodes) return std::nullopt;  // free blocks and inodes
    const std::uint32_t revision = Le32(block + 0x4c);
    if (revision > 1 || Le32(block + 0x48) > 4) return std::nullopt;  // creator OS: Linux, Hurd, Masix, FreeBSD, Lites
    if (revision == 1) {
        const unsigned inodeSize = Le16(block + 0x58);
        if (inodeSize < 128 || inodeSize > blockSize || (inodeSize & (inodeSize - 1)) != 0 || Le32(block + 0x54) < 11) {
            return std::nullopt;
        }
    }
    if (Le16(block + 0x5a) != 0) return std::nullopt;  // a backup superblock of a later group
    if (roCompat & kRoCompatMetadataCsum) {
        // The kernel stores the CRC-32C register without its final inversion.
        if (block[0x175] != 1 || ~Crc32c(block, 0x3fc) != Le32(block + 0x3fc)) return std::nullopt;
    }
    if (blocks > static_cast<std::uint64_t>(source.Size() - start) / static_cast<std::uint64_t>(blockSize)) {
        return std::nullopt;
    }
    if (!RootDirectoryChecksOut(source, start, block, blockSize, blocks)) return std::nullopt;
    Piece piece;
    piece.start = start;
    piece.length = static_cast<LONGLONG>(blocks) * blockSize;
    piece.type = (incompat & kIncompatExt4) || (roCompat & kRoCompatExt4) ? "ext4"
                 : (compat & kCompatJournal)                              ? "ext3"
                                                                          : "ext2";
    piece.description = piece.type + ", " + VolumeText(FieldText(block + 0x78, 16)) + ", " + std::to_string(blocks) +
                        " blocks of " + std::to_string(blockSize);
    if (roCompat & kRoCompatMetadataCsum) piece.description += ", metadata checksums";
    piece.end = PieceEnd::Header;
    return piece;
}
