// ISO base media files (MP4, MOV, M4A, 3GP, HEIC): top-level boxes from "ftyp" on, each a 32-bit
// size (1: a 64-bit size follows; 0: the box runs to the file's end) and a type. The boxes are
// walked while their type is one of the top-level types registered for these files, so that
// random bytes after a file do not lengthen it; the last such box's end is the file's end. A box
// that reaches past the file's end means the file was cut: it is not listed. A file needs its
// movie or metadata box besides "ftyp".
#include "PieceReaders.h"

namespace {

bool TopLevelType(const unsigned char* type) {
    static const char* const kTypes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "uuid", "meta", "moof",
                                         "mfra", "pdin", "styp", "sidx", "ssix", "prft", "emsg", "pnot", "udta"};
    for (const char* known : kTypes) {
        if (std::memcmp(type, known, 4) == 0) return true;
    }
    return false;
}

bool Printable(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] < 0x20 || bytes[i] > 0x7e) return false;
    }
    return true;
}

}  // namespace

std::optional<Piece> ReadIsoMedia(const PieceSource& source, LONGLONG start) {
    unsigned char head[16];
    if (!source.ReadExactly(start, head, sizeof head) || std::memcmp(head + 4, "ftyp", 4) != 0) return std::nullopt;
    const LONGLONG typeSize = Be32(head);
    // The major brand, its version, and whole compatible brands.
    if (typeSize < 16 || typeSize > 4096 || (typeSize - 16) % 4 != 0 || !Printable(head + 8, 4)) return std::nullopt;
    std::string brand(reinterpret_cast<const char*>(head + 8), 4);
    brand.erase(brand.find_last_not_of(' ') + 1);

    LONGLONG at = start, boxes = 0;
    bool content = false;
    while (at < source.Size() && !source.Stopped()) {
        unsigned char box[16];
        if (!source.ReadExactly(at, box, 8) || !TopLevelType(box + 4)) break;
        LONGLONG size = Be32(box);
        if (size == 1) {
            if (!source.ReadExactly(at + 8, box + 8, 8)) return std::nullopt;
            const std::uint64_t large = static_cast<std::uint64_t>(Be32(box + 8)) << 32 | Be32(box + 12);
            if (large < 16 || large > static_cast<std::uint64_t>(source.Size() - at)) return std::nullopt;
            size = static_cast<LONGLONG>(large);
        } else if (size == 0) {
            size = source.Size() - at;
        } else if (size < 8) {
            break;
        } else if (size > source.Size() - at) {
            return std::nullopt;  // cut short
        }
        if (std::memcmp(box + 4, "moov", 4) == 0 || std::memcmp(box + 4, "meta", 4) == 0 ||
            std::memcmp(box + 4, "moof", 4) == 0) {
            content = true;
        }
        at += size;
        ++boxes;
    }
    if (!content || source.Stopped()) return std::nullopt;

    Piece piece;
    piece.start = start;
    piece.length = at - start;
    piece.type = "isomedia";
    piece.description = "iso media, brand " + brand + ", " + CountText(boxes, "box", "boxes");
    piece.end = PieceEnd::LastRecord;
    return piece;
}
