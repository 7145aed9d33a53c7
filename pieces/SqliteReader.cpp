// SQLite 3 databases: a 100-byte header ("SQLite format 3\0") whose length is page size × page
// count. The page size must be a power of two from 512 to 32,768, or 1 for 65,536; the fixed
// payload fractions 64, 32 and 32 and the file format numbers 1 or 2 must be there, and page 1
// must begin a table b-tree. The page count is used only when the header says it is valid for
// this version (the change counter equals the version-valid-for number); older writers left it
// stale, and then the length is not known and nothing is reported.
#include "PieceReaders.h"

std::optional<Piece> ReadSqlite(const PieceSource& source, LONGLONG start) {
    unsigned char header[101];
    if (!source.ReadExactly(start, header, sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0) {
        return std::nullopt;
    }
    const unsigned sizeField = Be16(header + 16);
    const LONGLONG pageSize = sizeField == 1 ? 65536 : sizeField;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
    if (header[18] < 1 || header[18] > 2 || header[19] < 1 || header[19] > 2) return std::nullopt;
    if (header[21] != 64 || header[22] != 32 || header[23] != 32 || header[20] >= pageSize - 480) return std::nullopt;
    if (header[100] != 0x0d && header[100] != 0x05) return std::nullopt;  // table b-tree, leaf or interior
    const std::uint32_t changes = Be32(header + 24), pages = Be32(header + 28), validFor = Be32(header + 92);
    if (pages == 0 || changes != validFor) return std::nullopt;
    const LONGLONG length = pageSize * pages;
    if (length > source.Size() - start) return std::nullopt;
    Piece piece;
    piece.start = start;
    piece.length = length;
    piece.type = "sqlite";
    piece.end = PieceEnd::Header;
    piece.description = "sqlite 3, page size " + std::to_string(pageSize) + ", " + CountText(pages, "page", "pages");
    return piece;
}
