// CramFS: a superblock with the magic number 0x28cd3d45 in either byte order, the image's size,
// its flags and "Compressed ROMFS". The size field is the length: images of the second layout
// (the flag that says the file system id is valid), which every maker of the format writes,
// keep a CRC-32 of the whole image, computed with the CRC field zero, and it must match. Older
// images keep no size that can be believed and are not listed.
#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kMagic = 0x28cd3d45;
constexpr std::uint32_t kFlagFsidVersion2 = 1;
// The flags the format knows; an image with any other is not one.
constexpr std::uint32_t kKnownFlags = 0x1 | 0x2 | 0x100 | 0x200 | 0x400 | 0x800;
constexpr LONGLONG kSuperblockSize = 76;  // up to the root inode's end

}  // namespace

std::optional<Piece> ReadCramfs(const PieceSource& source, LONGLONG start) {
    unsigned char super[kSuperblockSize];
    if (!source.ReadExactly(start, super, sizeof super) || std::memcmp(super + 16, "Compressed ROMFS", 16) != 0) {
        return std::nullopt;
    }
    const bool little = Le32(super) == kMagic;
    if (!little && Be32(super) != kMagic) return std::nullopt;
    const auto field = [&](std::size_t at) { return little ? Le32(super + at) : Be32(super + at); };
    const LONGLONG size = field(4);
    const std::uint32_t flags = field(8), crc = field(32), files = field(44);
    if (size < kSuperblockSize || size > source.Size() - start) return std::nullopt;
    if ((flags & kFlagFsidVersion2) == 0 || (flags & ~kKnownFlags) != 0) return std::nullopt;
    // The CRC covers the whole image with its own field zeroed.
    if (FileCrc32(source, start, size, 32) != crc) return std::nullopt;
    std::string name;
    for (std::size_t i = 48; i < 64 && super[i] != 0; ++i) name += static_cast<char>(super[i]);

    Piece piece;
    piece.start = start;
    piece.length = size;
    piece.type = "cramfs";
    piece.description = std::string("cramfs, ") + (little ? "little-endian" : "big-endian");
    piece.description += ", " + CountText(files, "file", "files");
    if (!name.empty()) piece.description += ", name " + name;
    piece.end = PieceEnd::Header;
    return piece;
}
