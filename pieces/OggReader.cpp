// Ogg: pages, each "OggS", version 0, its flags, granule position, stream serial number, page
// number, CRC and segment table, the segments' lengths giving the page's size. Every page's CRC
// (Ogg's own: polynomial 0x04c11db7, not reflected, over the page with the CRC field zero) must
// match. The pages are walked while they follow each other without a gap: the logical streams
// begin with their first pages (the flag 2) and end with their last (the flag 4), and the file
// ends with the page that ends the last open stream, unless a new stream begins right after it
// (a chained file). A walk that stops while a stream is open means the file was cut: not listed.
#include <array>
#include <set>

#include "PieceReaders.h"

namespace {

constexpr unsigned kFirstPage = 2, kLastPage = 4;
constexpr std::size_t kMostStreams = 256;

std::uint32_t OggCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
    static const std::array<std::uint32_t, 256> kTable = [] {
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i << 24;
            for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? value << 1 ^ 0x04c11db7u : value << 1;
            table[i] = value;
        }
        return table;
    }();
    for (std::size_t i = 0; i < count; ++i) crc = crc << 8 ^ kTable[(crc >> 24 ^ bytes[i]) & 0xff];
    return crc;
}

struct Page {
    unsigned flags = 0;
    std::uint32_t serial = 0;
    LONGLONG size = 0;
};

// Reads the page at `at`, checking its CRC; nothing when no whole valid page is there.
std::optional<Page> ReadPage(const PieceSource& source, LONGLONG at) {
    unsigned char header[27 + 255];
    if (!source.ReadExactly(at, header, 27) || std::memcmp(header, "OggS", 4) != 0 || header[4] != 0 ||
        (header[5] & ~7u) != 0) {
        return std::nullopt;
    }
    const std::size_t segments = header[26];
    if (!source.ReadExactly(at + 27, header + 27, segments)) return std::nullopt;
    LONGLONG body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += header[27 + i];
    const std::uint32_t stored = Le32(header + 22);
    std::memset(header + 22, 0, 4);
    std::uint32_t crc = OggCrc(0, header, 27 + segments);
    unsigned char buffer[4096];
    for (LONGLONG done = 0; done < body;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<LONGLONG>(body - done, sizeof buffer));
        if (!source.ReadExactly(at + 27 + static_cast<LONGLONG>(segments) + done, buffer, wanted)) return std::nullopt;
        crc = OggCrc(crc, buffer, wanted);
        done += static_cast<LONGLONG>(wanted);
    }
    if (crc != stored) return std::nullopt;
    return Page{header[5], Le32(header + 14), 27 + static_cast<LONGLONG>(segments) + body};
}

}  // namespace

std::optional<Piece> ReadOgg(const PieceSource& source, LONGLONG start) {
    std::set<std::uint32_t> open;
    LONGLONG at = start, pages = 0, streams = 0;
    bool beginning = true;  // the first pages of the streams that are multiplexed come first
    while (!source.Stopped()) {
        const std::optional<Page> page = ReadPage(source, at);
        if (!page) break;
        const bool first = (page->flags & kFirstPage) != 0;
        if (open.empty() && !first) break;  // after the streams ended, only a chained stream may follow
        if (first) {
            if (!beginning && !open.empty()) return std::nullopt;  // a new stream in the middle of others
            if (!open.insert(page->serial).second || open.size() > kMostStreams) return std::nullopt;
            ++streams;
        } else {
            beginning = false;
            if (open.count(page->serial) == 0) return std::nullopt;
        }
        if (page->flags & kLastPage) {
            open.erase(page->serial);
            if (open.empty()) beginning = true;
        }
        at += page->size;
        ++pages;
    }
    if (pages == 0 || !open.empty() || source.Stopped()) return std::nullopt;

    Piece piece;
    piece.start = start;
    piece.length = at - start;
    piece.type = "ogg";
    piece.description = "ogg, " + CountText(streams, "logical stream", "logical streams") + ", " +
                        CountText(pages, "page", "pages");
    piece.end = PieceEnd::EndMarker;
    return piece;
}
