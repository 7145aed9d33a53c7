// The recogniser's scan loop.
//
// Speed: the scan must keep up with reading the file. Every anchor has at least three bytes, so
// any anchor at position p covers the two-byte pairs at p, p+1 and p+2, and exactly one of those
// is a multiple of 3. The loop therefore looks up only the pair at every third position in a
// bit table of the pairs that anchors hold there; only a hit (rare in arbitrary data) checks the
// three positions it may stand for against the anchors themselves.
#include "PieceScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "Files.h"
#include "PieceFormats.h"

namespace {

constexpr std::size_t kWindow = 3 * 349525;  // about 1 MiB, a multiple of 3
constexpr std::size_t kOverlap = 16;         // more than the longest anchor

class PairTable {
public:
    PairTable() {
        for (const PieceFormat& format : PieceFormats()) {
            const std::string_view anchor = format.anchor;
            for (std::size_t at = 0; at < 3; ++at) {
                if (at + 1 < anchor.size()) {
                    Add(static_cast<unsigned char>(anchor[at]), static_cast<unsigned char>(anchor[at + 1]));
                } else {
                    for (unsigned second = 0; second < 256; ++second) Add(static_cast<unsigned char>(anchor[at]), second);
                }
            }
        }
    }
    bool Has(unsigned pair) const { return (m_bits[pair >> 6] >> (pair & 63)) & 1; }

private:
    void Add(unsigned first, unsigned second) {
        const unsigned pair = first | second << 8;
        m_bits[pair >> 6] |= 1ull << (pair & 63);
    }
    std::uint64_t m_bits[1024] = {};
};

class Scanner {
public:
    Scanner(const PieceSource& source, ScanOutcome& outcome) : m_source(source), m_outcome(outcome) {}

    // Checks the anchors at absolute position `position`; `bytes` holds `available` bytes from there.
    void CheckPosition(LONGLONG position, const unsigned char* bytes, std::size_t available) {
        for (const PieceFormat& format : PieceFormats()) {
            if (bytes[0] != static_cast<unsigned char>(format.anchor[0])) continue;
            if (available < format.anchor.size() ||
                std::memcmp(bytes, format.anchor.data(), format.anchor.size()) != 0) {
                continue;
            }
            const LONGLONG start = position - format.anchorOffset;
            if (start < 0) continue;
            if (m_memberStarts.count({start, format.type})) continue;
            std::optional<Piece> piece = format.read(m_source, start);
            if (!piece) continue;
            for (const LONGLONG member : piece->memberStarts) m_memberStarts.insert({member, format.type});
            piece->memberStarts.clear();
            piece->memberStarts.shrink_to_fit();
            m_outcome.pieces.push_back(std::move(*piece));
        }
    }

    // Forgets the member starts that the scan has passed.
    void ForgetBefore(LONGLONG position) {
        while (!m_memberStarts.empty() && m_memberStarts.begin()->first < position) {
            m_memberStarts.erase(m_memberStarts.begin());
        }
    }

private:
    const PieceSource& m_source;
    ScanOutcome& m_outcome;
    std::set<std::pair<LONGLONG, const char*>> m_memberStarts;
};

// The anchor bytes at `position` when they lie before the window (read from the file).
void CheckOutsideWindow(Scanner& scanner, const PieceSource& source, LONGLONG position) {
    unsigned char bytes[kOverlap];
    const std::size_t got = source.Read(position, bytes, sizeof bytes);
    if (got > 0) scanner.CheckPosition(position, bytes, got);
}

}  // namespace

ScanOutcome ScanFile(HANDLE file, const std::function<bool(LONGLONG, LONGLONG)>& keepGoing) {
    ScanOutcome outcome;
    LONGLONG size = 0;
    if (!GetFileSizeEx(file, &size)) {
        outcome.error = errno != 0 ? errno : EIO;
        return outcome;
    }
    static const PairTable pairs;
    const PieceSource source(file, size);
    Scanner scanner(source, outcome);
    std::vector<unsigned char> window(kWindow + kOverlap);
    const LONGLONG longestOffset = 32768 + kOverlap;
    for (LONGLONG base = 0; base < size; base += static_cast<LONGLONG>(kWindow)) {
        const std::size_t got = source.Read(base, window.data(), window.size());
        if (source.Error() != 0) break;
        if (got == 0) break;  // the file shrank meanwhile
        const std::size_t limit = std::min(got, kWindow);
        const unsigned char* bytes = window.data();
        for (std::size_t at = 0; at + 1 < got && at < limit; at += 3) {
            if (!pairs.Has(static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8))) continue;
            for (std::size_t back = 0; back < 3; ++back) {
                const LONGLONG position = base + static_cast<LONGLONG>(at) - static_cast<LONGLONG>(back);
                if (position < 0) continue;
                if (at >= back) scanner.CheckPosition(position, bytes + at - back, got - (at - back));
                else CheckOutsideWindow(scanner, source, position);
            }
        }
        // The last byte of a file whose length is not a multiple of 3 is no anchor's first pair.
        scanner.ForgetBefore(base - longestOffset);
        if (keepGoing && !keepGoing(base + static_cast<LONGLONG>(limit), size)) {
            outcome.stopped = true;
            break;
        }
    }
    outcome.error = source.Error();
    std::sort(outcome.pieces.begin(), outcome.pieces.end(), [](const Piece& a, const Piece& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    return outcome;
}

std::vector<Piece> OutermostPieces(const std::vector<Piece>& pieces) {
    std::vector<Piece> outermost;
    LONGLONG coveredEnd = -1;
    for (const Piece& piece : pieces) {
        if (piece.start + piece.length <= coveredEnd) continue;
        outermost.push_back(piece);
        coveredEnd = std::max(coveredEnd, piece.start + piece.length);
    }
    return outermost;
}
