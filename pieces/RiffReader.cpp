// RIFF (WAV, AVI, WebP and others): "RIFF", a little-endian size and a four-character form
// type (printable characters, as every chunk id). The piece is the size + 8 bytes, and the pad
// byte that follows an odd size when the file holds it. The size is believed only when the
// chunks inside (each a four-character id, a size, its data and a pad byte after odd data) fill
// it exactly.
#include "PieceReaders.h"

namespace {

bool IsIdentifier(const unsigned char* id) {
    for (int i = 0; i < 4; ++i) {
        if (id[i] < 0x20 || id[i] > 0x7e) return false;  // printable: "fmt ", "LIST", "_PMX"
    }
    return true;
}

}  // namespace

std::optional<Piece> ReadRiff(const PieceSource& source, LONGLONG start) {
    unsigned char header[12];
    if (!source.ReadExactly(start, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0) return std::nullopt;
    const LONGLONG size = Le32(header + 4);
    if (size < 4 || !IsIdentifier(header + 8)) return std::nullopt;
    const LONGLONG end = start + 8 + size;
    if (end > source.Size()) return std::nullopt;
    LONGLONG chunks = 0;
    for (LONGLONG at = start + 12; at != end; ++chunks) {
        unsigned char chunk[8];
        if (end - at < 8 || !source.ReadExactly(at, chunk, sizeof chunk) || !IsIdentifier(chunk)) return std::nullopt;
        const LONGLONG dataEnd = at + 8 + Le32(chunk + 4);
        if (dataEnd > end) return std::nullopt;
        // The last chunk's pad byte lies after an odd RIFF size, outside it.
        at = dataEnd == end ? end : dataEnd + (dataEnd - at) % 2;
    }
    if (chunks == 0) return std::nullopt;
    const LONGLONG length = 8 + size + (size % 2 == 1 && end < source.Size() ? 1 : 0);
    Piece piece;
    piece.start = start;
    piece.length = length;
    piece.type = "riff";
    piece.end = PieceEnd::Header;
    piece.description = "riff " + std::string(reinterpret_cast<const char*>(header + 8), 4) + ", " +
                        CountText(chunks, "chunk", "chunks");
    return piece;
}
