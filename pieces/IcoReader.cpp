// Windows icons (ICO) and cursors (CUR): a 6-byte header (zero, the type 1 or 2, the number of
// images) and one 16-byte entry an image, which gives the image's size and offset. The furthest
// image is the end. Each image must lie after the directory and begin as an image does, with a
// PNG signature or a bitmap information header; a PNG image is also listed as a piece of its
// own inside the icon.
#include <algorithm>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr unsigned kMostImages = 256;

bool ImageStartsWell(const PieceSource& source, LONGLONG at) {
    unsigned char bytes[8];
    if (!source.ReadExactly(at, bytes, sizeof bytes)) return false;
    return std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0 || Le32(bytes) == 40;
}

}  // namespace

bool PlausibleIco(const unsigned char* bytes, std::size_t, std::size_t available) {
    if (available < 22) return false;
    const unsigned count = Le16(bytes + 4);
    const std::uint32_t size = Le32(bytes + 14), offset = Le32(bytes + 18);
    return count != 0 && count <= kMostImages && bytes[9] == 0 && size != 0 && size < (1u << 26) &&
           offset >= 6 + 16 * count && offset < (1u << 26);
}

std::optional<Piece> ReadIco(const PieceSource& source, LONGLONG start) {
    unsigned char header[6];
    if (!source.ReadExactly(start, header, sizeof header) || Le16(header) != 0) return std::nullopt;
    const unsigned type = Le16(header + 2), count = Le16(header + 4);
    if ((type != 1 && type != 2) || count == 0 || count > kMostImages) return std::nullopt;
    std::vector<unsigned char> entries(16 * count);
    if (!source.ReadExactly(start + 6, entries.data(), entries.size())) return std::nullopt;
    const LONGLONG directoryEnd = 6 + static_cast<LONGLONG>(entries.size());
    LONGLONG end = directoryEnd;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* entry = entries.data() + 16 * i;
        const LONGLONG size = Le32(entry + 8), offset = Le32(entry + 12);
        if (entry[3] != 0 || size < 8 || offset < directoryEnd || offset + size > source.Size() - start) return std::nullopt;
        // An icon's planes (0 or 1) and bits per pixel; a cursor keeps its hot spot there.
        if (type == 1 && (Le16(entry + 4) > 1 || Le16(entry + 6) > 32)) return std::nullopt;
        if (!ImageStartsWell(source, start + offset)) return std::nullopt;
        end = std::max(end, offset + size);
    }

    Piece piece;
    piece.start = start;
    piece.length = end;
    piece.type = type == 1 ? "ico" : "cur";
    piece.description = std::string(type == 1 ? "icon" : "cursor") + ", " + CountText(count, "image", "images");
    piece.end = PieceEnd::Header;
    return piece;
}
