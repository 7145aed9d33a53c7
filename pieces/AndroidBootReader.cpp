// Android boot image: "ANDROID!", then a header whose layout its version field (0 to 4) says.
// The image is the header's page followed by each part the header sizes, every part padded to
// whole pages: kernel, ramdisk and second stage (versions 0 to 2, in pages of the header's page
// size), then the recovery DTBO (versions 1 and 2) and the DTB (version 2); versions 3 and 4 have
// 4096-byte pages, no second stage, and version 4 a boot signature after the ramdisk. Versions 1
// and 2 state their header's size, which must be the size of their layout; 3 and 4 state one at
// least as long as their layout (makers write 1580 and more) that fits in the header's page.
#include "PieceReaders.h"

namespace {

constexpr std::size_t kHeaderRead = 1664;  // the longest header (version 2: 1660 bytes)

LONGLONG Pages(LONGLONG size, LONGLONG pageSize) { return (size + pageSize - 1) / pageSize; }

}  // namespace

std::optional<Piece> ReadAndroidBoot(const PieceSource& source, LONGLONG start) {
    unsigned char header[kHeaderRead] = {};
    const std::size_t got = source.Read(start, header, sizeof header);
    if (got < 48 || std::memcmp(header, "ANDROID!", 8) != 0) return std::nullopt;
    const std::uint32_t version = Le32(header + 40);
    LONGLONG pageSize, pages, kernelSize, ramdiskSize;
    if (version <= 2) {
        static const std::uint32_t kHeaderSizes[] = {0, 1648, 1660};
        pageSize = Le32(header + 36);
        kernelSize = Le32(header + 8);
        ramdiskSize = Le32(header + 16);
        if (pageSize < 2048 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
        if (got < (version == 0 ? 1632 : kHeaderSizes[version])) return std::nullopt;
        pages = 1 + Pages(kernelSize, pageSize) + Pages(ramdiskSize, pageSize) + Pages(Le32(header + 24), pageSize);
        if (version >= 1) {
            if (Le32(header + 1644) != kHeaderSizes[version]) return std::nullopt;
            pages += Pages(Le32(header + 1632), pageSize);
        }
        if (version == 2) pages += Pages(Le32(header + 1648), pageSize);
    } else if (version <= 4) {
        pageSize = 4096;
        kernelSize = Le32(header + 8);
        ramdiskSize = Le32(header + 12);
        const std::uint32_t headerSize = Le32(header + 20);
        if (headerSize < (version == 3 ? 1580u : 1584u) || headerSize > pageSize || got < 1584) return std::nullopt;
        pages = 1 + Pages(kernelSize, pageSize) + Pages(ramdiskSize, pageSize);
        if (version == 4) pages += Pages(Le32(header + 1580), pageSize);
    } else {
        return std::nullopt;
    }
    if (kernelSize == 0 || pages * pageSize > source.Size() - start) return std::nullopt;

    Piece piece;
    piece.start = start;
    piece.length = pages * pageSize;
    piece.type = "android-boot";
    piece.description = "android boot image, version " + std::to_string(version) + ", page size " +
                        std::to_string(pageSize) + ", kernel " + std::to_string(kernelSize) + " bytes, ramdisk " +
                        std::to_string(ramdiskSize) + " bytes";
    piece.end = PieceEnd::Header;
    return piece;
}
