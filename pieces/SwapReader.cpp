// Linux swap areas (version 1, "SWAPSPACE2" in the last 10 bytes of the first page): the area is
// the header's last page + 1 pages. The page size is the machine's (4 KiB on most, 16 KiB or
// 64 KiB on some ARM64 and POWER systems): one table row for each, anchored where that page ends.
// The header's fields, in the byte order of the machine that wrote it (either is taken), must
// agree: version 1, at least 10 pages (as mkswap requires), and a count of bad pages that fits
// the header's page, each bad page inside the area.
#include <vector>

#include "PieceReaders.h"
#include "VolumeFields.h"

namespace {

std::optional<Piece> ReadSwap(const PieceSource& source, LONGLONG start, std::uint32_t pageSize) {
    // The magic was found where the row says; the fields lie at 1,024: the version, last page,
    // bad page count, UUID and label, then from 1,536 the bad pages, read only when there are some.
    unsigned char info[512];
    if (!source.ReadExactly(start + 1024, info, sizeof info)) return std::nullopt;
    const bool little = Le32(info) == 1;
    if (!little && Be32(info) != 1) return std::nullopt;
    const auto field = [little](const unsigned char* at) { return little ? Le32(at) : Be32(at); };
    const std::uint32_t lastPage = field(info + 4), badPages = field(info + 8);
    const std::uint32_t mostBad = (pageSize - 10 - 1536) / 4;  // the slots from 1,536 to the magic
    if (lastPage < 9 || badPages > mostBad) return std::nullopt;
    const LONGLONG length = (static_cast<LONGLONG>(lastPage) + 1) * pageSize;
    if (length > source.Size() - start) return std::nullopt;
    if (badPages > 0) {
        std::vector<unsigned char> bad(4 * static_cast<std::size_t>(badPages));
        if (!source.ReadExactly(start + 1536, bad.data(), bad.size())) return std::nullopt;
        for (std::uint32_t i = 0; i < badPages; ++i) {
            const std::uint32_t page = field(bad.data() + 4 * i);
            if (page == 0 || page > lastPage) return std::nullopt;
        }
    }
    Piece piece;
    piece.start = start;
    piece.length = length;
    piece.type = "swap";
    const std::string label = FieldText(info + 28, 16);
    piece.description = "swap, " + (label.empty() ? std::string("without a label") : "label " + label) + ", " +
                        std::to_string(lastPage + 1) + " pages of " + std::to_string(pageSize);
    if (!little) piece.description += ", big-endian";
    piece.end = PieceEnd::Header;
    return piece;
}

}  // namespace

std::optional<Piece> ReadSwap4k(const PieceSource& source, LONGLONG start) { return ReadSwap(source, start, 4096); }
std::optional<Piece> ReadSwap16k(const PieceSource& source, LONGLONG start) { return ReadSwap(source, start, 16384); }
std::optional<Piece> ReadSwap64k(const PieceSource& source, LONGLONG start) { return ReadSwap(source, start, 65536); }
