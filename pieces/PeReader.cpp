// PE/COFF executables (Windows programs and libraries, EFI images): "MZ", the DOS header's
// pointer to "PE\0\0", the COFF header and the optional header (PE32 or PE32+), then the section
// table. The image ends at the furthest of its headers (SizeOfHeaders), each section's raw data,
// the COFF symbol table with the string table after it (PointerToSymbolTable + 18 × the number of
// symbols + the string table's own length), and the certificate table, whose entry in the data
// directories is a file offset. Bytes after that (an installer's overlay) are not part of it; the
// description says when the file goes on after the image. Everything named must lie inside the
// file and the headers must agree with each other.
#include <algorithm>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr LONGLONG kMostHeaderOffset = 1 << 20;
constexpr unsigned kMostSections = 96;
constexpr unsigned kCertificateDirectory = 4;

}  // namespace

std::optional<Piece> ReadPe(const PieceSource& source, LONGLONG start) {
    unsigned char dos[64];
    if (!source.ReadExactly(start, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
    const LONGLONG peAt = Le32(dos + 0x3c);
    if (peAt < static_cast<LONGLONG>(sizeof dos) || peAt > kMostHeaderOffset || peAt % 4 != 0) return std::nullopt;
    unsigned char coff[24];
    if (!source.ReadExactly(start + peAt, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return std::nullopt;
    const unsigned sections = Le16(coff + 6), optionalSize = Le16(coff + 20);
    const LONGLONG symbolsAt = Le32(coff + 12), symbols = Le32(coff + 16);
    if (sections == 0 || sections > kMostSections) return std::nullopt;

    std::vector<unsigned char> optional(optionalSize);
    if (optionalSize < 2 || !source.ReadExactly(start + peAt + 24, optional.data(), optional.size())) return std::nullopt;
    const unsigned magic = Le16(optional.data());
    const bool plus = magic == 0x20b;
    if (magic != 0x10b && !plus) return std::nullopt;
    const std::size_t directoriesAt = plus ? 112 : 96;
    if (optionalSize < directoriesAt) return std::nullopt;
    const std::uint32_t fileAlignment = Le32(optional.data() + 36);
    const LONGLONG headersSize = Le32(optional.data() + 60);
    const std::uint32_t directories = Le32(optional.data() + directoriesAt - 4);
    if (fileAlignment < 512 || fileAlignment > 65536 || (fileAlignment & (fileAlignment - 1)) != 0) return std::nullopt;
    if (directories > 16 || directoriesAt + 8 * directories > optionalSize) return std::nullopt;

    const LONGLONG tableAt = peAt + 24 + optionalSize, tableEnd = tableAt + 40 * static_cast<LONGLONG>(sections);
    if (headersSize < tableEnd || headersSize > source.Size() - start) return std::nullopt;
    std::vector<unsigned char> table(40 * sections);
    if (!source.ReadExactly(start + tableAt, table.data(), table.size())) return std::nullopt;
    LONGLONG end = headersSize;
    for (unsigned i = 0; i < sections; ++i) {
        const unsigned char* section = table.data() + 40 * i;
        const LONGLONG rawSize = Le32(section + 16), rawAt = Le32(section + 20);
        if (rawSize == 0) continue;
        if (rawAt < headersSize || rawAt + rawSize > source.Size() - start) return std::nullopt;
        end = std::max(end, rawAt + rawSize);
    }
    if (symbolsAt != 0) {
        // The string table's length (which counts its own four bytes) follows the symbols.
        unsigned char length[4];
        const LONGLONG stringsAt = symbolsAt + 18 * symbols;
        if (symbolsAt < headersSize || stringsAt > source.Size() - start - 4 ||
            !source.ReadExactly(start + stringsAt, length, sizeof length) || Le32(length) < 4 ||
            Le32(length) > source.Size() - start - stringsAt) {
            return std::nullopt;
        }
        end = std::max(end, stringsAt + Le32(length));
    }
    if (directories > kCertificateDirectory) {
        const unsigned char* entry = optional.data() + directoriesAt + 8 * kCertificateDirectory;
        const LONGLONG certificatesAt = Le32(entry), certificatesSize = Le32(entry + 4);
        if (certificatesSize != 0) {
            if (certificatesAt < headersSize || certificatesAt + certificatesSize > source.Size() - start) return std::nullopt;
            end = std::max(end, certificatesAt + certificatesSize);
        }
    }

    const unsigned characteristics = Le16(coff + 22);
    Piece piece;
    piece.start = start;
    piece.length = end;
    piece.type = "pe";
    piece.description = std::string("pe, ") + (plus ? "PE32+" : "PE32") +
                        ((characteristics & 0x2000) ? " library" : " executable") + ", " +
                        CountText(sections, "section", "sections");
    if (symbolsAt != 0) piece.description += ", symbols";
    if (end < source.Size() - start) piece.description += ", more bytes follow";
    piece.end = PieceEnd::Header;
    return piece;
}
