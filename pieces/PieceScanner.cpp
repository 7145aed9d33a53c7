// The recogniser's scan loop.
//
// Speed: the scan must keep up with reading the file. Each anchor begins with two bytes, and in
// arbitrary data a given pair of bytes starts about one position in 65,536. The loop finds the
// positions where the first pair of some anchor may stand sixteen at a time: each byte's low
// and high half pick, through four small tables (one instruction each, SSSE3's byte shuffle),
// the groups of anchors whose first and second byte it could be; a position where a group is
// left for both bytes is a candidate. A candidate's pair is then looked up in a bit table of
// the anchors' pairs (groups are shared, so they pass more pairs than the anchors have), and
// only the pairs found there are compared with the whole anchors.
// With AVX2 the same runs on 32 positions at a time, with AVX-512 on 64; processors with none
// of them look each position's pair up in a bit table instead.
#include "PieceScanner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELTO_SCAN_SSSE3 1
#endif

#include "Files.h"
#include "PieceFormats.h"

namespace {

ScanInstructions g_instructions = ScanInstructions::Best;

constexpr std::size_t kWindow = 1 << 17;  // 128 KiB: the read and the search stay in the cache
constexpr std::size_t kOverlap = 64;  // more than the longest anchor, and than one comparison's reach

// The positions of a buffer where the first pair of an anchor may stand.
class AnchorPairs {
public:
    AnchorPairs() {
        std::vector<unsigned> pairs;
        for (const PieceFormat& format : PieceFormats()) {
            const unsigned pair = static_cast<unsigned char>(format.anchor[0]) |
                                  static_cast<unsigned>(static_cast<unsigned char>(format.anchor[1])) << 8;
            m_bits[pair >> 6] |= 1ull << (pair & 63);
            if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
        }
        const std::vector<int> groups = GroupPairs(pairs);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const unsigned first = pairs[i] & 0xff, second = pairs[i] >> 8;
            const unsigned char group = static_cast<unsigned char>(1u << groups[i]);
            m_firstLow[first & 15] |= group;
            m_firstHigh[first >> 4] |= group;
            m_secondLow[second & 15] |= group;
            m_secondHigh[second >> 4] |= group;
        }
#ifdef KELTO_SCAN_SSSE3
        m_ssse3 = __builtin_cpu_supports("ssse3");
        m_avx2 = __builtin_cpu_supports("avx2");
        m_avx512 = __builtin_cpu_supports("avx512bw");
#endif
    }

    // Appends to `positions` the candidates below `end`, in order. `bytes` must hold `end` +
    // kOverlap bytes (those past the data may be anything).
    void Find(const unsigned char* bytes, std::size_t end, std::vector<std::size_t>& positions) const {
#ifdef KELTO_SCAN_SSSE3
        if (m_avx512 && g_instructions == ScanInstructions::Best) {
            FindAvx512(bytes, end, positions);
            return;
        }
        if (m_avx2 && (g_instructions == ScanInstructions::Best || g_instructions == ScanInstructions::AtMostAvx2)) {
            FindAvx2(bytes, end, positions);
            return;
        }
        if (m_ssse3 && g_instructions != ScanInstructions::Plain) {
            FindSsse3(bytes, end, positions);
            return;
        }
#endif
        for (std::size_t at = 0; at < end; ++at) {
            if (IsAnchorPair(bytes + at)) positions.push_back(at);
        }
    }

    // True when the two bytes at `bytes` are the first pair of some anchor. The groups of the
    // vector search share their tables among several anchors, and their halves combine: with
    // some twenty anchors, most positions they pass are no anchor's pair. This one lookup sends
    // those back before the anchors are compared.
    bool IsAnchorPair(const unsigned char* bytes) const {
        const unsigned pair = bytes[0] | bytes[1] << 8;
        return (m_bits[pair >> 6] >> (pair & 63)) & 1;
    }

private:
    // Which of the eight groups each pair goes into. A group passes every pair whose four halves
    // (the low and high half of each byte) are among those of its pairs: the product of their
    // counts. In random bytes a position passes with the sum of these over 65,536, and each one
    // that passes costs a look-up and, mostly, a wrong guess of the branch. So pairs that share
    // halves share a group: each pair goes where it adds the least, then single pairs are moved,
    // and pairs of two groups swapped, while that lowers the sum (for today's anchors, from
    // about 250 passed pairs with the groups dealt out in turn to 76).
    static std::vector<int> GroupPairs(const std::vector<unsigned>& pairs) {
        constexpr int kGroups = 8;
        const auto halves = [](unsigned pair) {
            return std::array<unsigned, 4>{1u << (pair & 15), 1u << (pair >> 4 & 15), 1u << (pair >> 8 & 15),
                                           1u << (pair >> 12 & 15)};
        };
        std::vector<int> groups;
        const auto passed = [&](std::size_t count) {
            int sum = 0;
            for (int group = 0; group < kGroups; ++group) {
                std::array<unsigned, 4> masks{};
                for (std::size_t i = 0; i < count; ++i) {
                    if (groups[i] != group) continue;
                    const std::array<unsigned, 4> pair = halves(pairs[i]);
                    for (int half = 0; half < 4; ++half) masks[half] |= pair[half];
                }
                int product = 1;
                for (const unsigned mask : masks) product *= __builtin_popcount(mask);
                sum += product;
            }
            return sum;
        };
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            int best = 0, bestSum = 0;
            groups.push_back(0);
            for (int group = 0; group < kGroups; ++group) {
                groups[i] = group;
                const int sum = passed(i + 1);
                if (group == 0 || sum < bestSum) best = group, bestSum = sum;
            }
            groups[i] = best;
        }
        for (bool better = true; better;) {
            better = false;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                for (int group = 0; group < kGroups; ++group) {
                    const int before = passed(pairs.size()), old = groups[i];
                    groups[i] = group;
                    if (passed(pairs.size()) < before) better = true;
                    else groups[i] = old;
                }
                for (std::size_t j = i + 1; j < pairs.size(); ++j) {
                    const int before = passed(pairs.size());
                    std::swap(groups[i], groups[j]);
                    if (passed(pairs.size()) < before) better = true;
                    else std::swap(groups[i], groups[j]);
                }
            }
        }
        return groups;
    }

#ifdef KELTO_SCAN_SSSE3
    __attribute__((target("ssse3"))) void FindSsse3(const unsigned char* bytes, std::size_t end,
                                                    std::vector<std::size_t>& positions) const {
        const __m128i lowHalf = _mm_set1_epi8(0x0f);
        const __m128i firstLow = _mm_load_si128(reinterpret_cast<const __m128i*>(m_firstLow));
        const __m128i firstHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(m_firstHigh));
        const __m128i secondLow = _mm_load_si128(reinterpret_cast<const __m128i*>(m_secondLow));
        const __m128i secondHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(m_secondHigh));
        const __m128i zero = _mm_setzero_si128();
        for (std::size_t at = 0; at < end; at += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
            const __m128i first =
                _mm_and_si128(_mm_shuffle_epi8(firstLow, _mm_and_si128(here, lowHalf)),
                              _mm_shuffle_epi8(firstHigh, _mm_and_si128(_mm_srli_epi16(here, 4), lowHalf)));
            const __m128i second =
                _mm_and_si128(_mm_shuffle_epi8(secondLow, _mm_and_si128(next, lowHalf)),
                              _mm_shuffle_epi8(secondHigh, _mm_and_si128(_mm_srli_epi16(next, 4), lowHalf)));
            unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(first, second), zero))) & 0xffffu;
            while (mask != 0) {
                const std::size_t position = at + static_cast<std::size_t>(__builtin_ctz(mask));
                mask &= mask - 1;
                if (position < end && IsAnchorPair(bytes + position)) positions.push_back(position);
            }
        }
    }
    __attribute__((target("avx2"))) void FindAvx2(const unsigned char* bytes, std::size_t end,
                                                  std::vector<std::size_t>& positions) const {
        const __m256i lowHalf = _mm256_set1_epi8(0x0f);
        // The same sixteen-byte table in both halves: the byte shuffle works within each half.
        const __m256i firstLow = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m_firstLow)));
        const __m256i firstHigh = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m_firstHigh)));
        const __m256i secondLow = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m_secondLow)));
        const __m256i secondHigh = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m_secondHigh)));
        const __m256i zero = _mm256_setzero_si256();
        for (std::size_t at = 0; at < end; at += 32) {
            const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1));
            const __m256i first = _mm256_and_si256(
                _mm256_shuffle_epi8(firstLow, _mm256_and_si256(here, lowHalf)),
                _mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(here, 4), lowHalf)));
            const __m256i second = _mm256_and_si256(
                _mm256_shuffle_epi8(secondLow, _mm256_and_si256(next, lowHalf)),
                _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(next, 4), lowHalf)));
            std::uint32_t mask =
                ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(first, second), zero)));
            while (mask != 0) {
                const std::size_t position = at + static_cast<std::size_t>(__builtin_ctz(mask));
                mask &= mask - 1;
                if (position < end && IsAnchorPair(bytes + position)) positions.push_back(position);
            }
        }
    }
    // AVX-512 (its byte instructions, BW): 64 positions at a time, and the test of the groups
    // gives the mask of candidates directly.
    __attribute__((target("avx512bw"))) void FindAvx512(const unsigned char* bytes, std::size_t end,
                                                        std::vector<std::size_t>& positions) const {
        const __m512i lowHalf = _mm512_set1_epi8(0x0f);
        // The same sixteen-byte table in each quarter: the byte shuffle works within each.
        const __m512i firstLow = _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(m_firstLow)));
        const __m512i firstHigh = _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(m_firstHigh)));
        const __m512i secondLow = _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(m_secondLow)));
        const __m512i secondHigh = _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(m_secondHigh)));
        for (std::size_t at = 0; at < end; at += 64) {
            const __m512i here = _mm512_loadu_si512(bytes + at);
            const __m512i next = _mm512_loadu_si512(bytes + at + 1);
            const __m512i first = _mm512_and_si512(
                _mm512_shuffle_epi8(firstLow, _mm512_and_si512(here, lowHalf)),
                _mm512_shuffle_epi8(firstHigh, _mm512_and_si512(_mm512_srli_epi16(here, 4), lowHalf)));
            const __m512i second = _mm512_and_si512(
                _mm512_shuffle_epi8(secondLow, _mm512_and_si512(next, lowHalf)),
                _mm512_shuffle_epi8(secondHigh, _mm512_and_si512(_mm512_srli_epi16(next, 4), lowHalf)));
            std::uint64_t mask = _mm512_test_epi8_mask(first, second);
            while (mask != 0) {
                const std::size_t position = at + static_cast<std::size_t>(__builtin_ctzll(mask));
                mask &= mask - 1;
                if (position < end && IsAnchorPair(bytes + position)) positions.push_back(position);
            }
        }
    }
    bool m_ssse3 = false;
    bool m_avx2 = false;
    bool m_avx512 = false;
#endif
    alignas(16) unsigned char m_firstLow[16] = {};
    alignas(16) unsigned char m_firstHigh[16] = {};
    alignas(16) unsigned char m_secondLow[16] = {};
    alignas(16) unsigned char m_secondHigh[16] = {};
    std::uint64_t m_bits[1024] = {};
};

// How much a walk may read and decode. A candidate that starts in bytes that another walk of its
// format read (a stream stored in another stream's data) can reuse nothing of that walk: it may
// spend a multiple of the bytes left after it, more than any real stream's output (deflate gives
// at most 1,032 bytes a byte), and is given up when that is spent. Other walks are held only by
// the ledger and the stop.
constexpr LONGLONG kNestedWorkPerByte = 1100;
constexpr LONGLONG kNestedWorkAtLeast = 1 << 20;
constexpr LONGLONG kUnbounded = LLONG_MAX / 4;

class Scanner {
public:
    Scanner(PieceSource& source, ScanOutcome& outcome)
        : m_source(source), m_outcome(outcome), m_formats(PieceFormats()), m_ledgers(m_formats.size()) {
        for (const PieceFormat& format : m_formats) {
            FormatWork work;
            work.type = format.type;
            m_outcome.work.push_back(work);
        }
    }

    // Checks the anchors at absolute position `position`; `bytes` holds `available` bytes from there.
    void CheckPosition(LONGLONG position, const unsigned char* bytes, std::size_t available) {
        for (std::size_t index = 0; index < m_formats.size(); ++index) {
            const PieceFormat& format = m_formats[index];
            if (bytes[0] != static_cast<unsigned char>(format.anchor[0])) continue;
            if (available < format.anchor.size() ||
                std::memcmp(bytes, format.anchor.data(), format.anchor.size()) != 0) {
                continue;
            }
            const LONGLONG start = position - format.anchorOffset;
            if (start < 0) continue;
            if (m_memberStarts.count({start, format.type})) continue;
            if (m_source.Stopped()) return;
            WalkLedger& ledger = m_ledgers[index];
            const bool nested = ledger.WalksAt(start) > 0;
            const LONGLONG left = m_source.Size() - start;
            m_source.BeginWalk(&ledger, nested ? kNestedWorkPerByte * left + kNestedWorkAtLeast : kUnbounded);
            std::optional<Piece> piece = format.read(m_source, start);
            PieceSource::Walk walk = m_source.EndWalk();
            FormatWork& work = m_outcome.work[index];
            work.bytesRead += walk.bytesRead;
            work.bytesDecoded += walk.bytesDecoded;
            ledger.Add(std::move(walk.ranges));
            if (m_source.Stopped()) return;  // a walk cut by the stop proves nothing
            if (walk.cut) {
                ++work.givenUp;
                ++m_outcome.givenUp;
            }
            if (!piece) continue;
            for (const LONGLONG member : piece->memberStarts) m_memberStarts.insert({member, format.type});
            if (piece->length == 0 || walk.cut) continue;  // a failed walk: only its members are remembered
            piece->memberStarts.clear();
            piece->memberStarts.shrink_to_fit();
            m_outcome.pieces.push_back(std::move(*piece));
        }
    }

    // Forgets the member starts and the walked bytes that the scan has passed.
    void ForgetBefore(LONGLONG position) {
        while (!m_memberStarts.empty() && m_memberStarts.begin()->first < position) {
            m_memberStarts.erase(m_memberStarts.begin());
        }
        for (WalkLedger& ledger : m_ledgers) ledger.ForgetBefore(position);
    }

private:
    PieceSource& m_source;
    ScanOutcome& m_outcome;
    std::set<std::pair<LONGLONG, const char*>> m_memberStarts;
    const std::vector<PieceFormat>& m_formats;
    std::vector<WalkLedger> m_ledgers;  // one a format
};

}  // namespace

void SetScanInstructions(ScanInstructions instructions) { g_instructions = instructions; }

ScanOutcome ScanFile(HANDLE file, const std::function<bool(LONGLONG, LONGLONG)>& keepGoing) {
    ScanOutcome outcome;
    LONGLONG size = 0;
    if (!GetFileSizeEx(file, &size)) {
        outcome.error = errno != 0 ? errno : EIO;
        return outcome;
    }
    static const AnchorPairs pairs;
    PieceSource source(file, size);
    LONGLONG scanned = 0;
    if (keepGoing) source.SetStopCheck([&] { return !keepGoing(scanned, size); });
    Scanner scanner(source, outcome);
    std::vector<unsigned char> window(kWindow + kOverlap);
    std::vector<std::size_t> candidates;
    const LONGLONG longestOffset = 32768 + kOverlap;
    for (LONGLONG base = 0; base < size; base += static_cast<LONGLONG>(kWindow)) {
        // The window's bytes, and the next kOverlap after them so that an anchor that begins
        // in the window is whole.
        const std::size_t got = source.Read(base, window.data(), window.size());
        if (source.Error() != 0) break;
        if (got == 0) break;  // the file shrank meanwhile
        const std::size_t limit = std::min(got, kWindow);
        const unsigned char* bytes = window.data();
        candidates.clear();
        pairs.Find(bytes, std::min(limit, got - 1), candidates);
        for (const std::size_t at : candidates) scanner.CheckPosition(base + static_cast<LONGLONG>(at), bytes + at, got - at);
        scanner.ForgetBefore(base - longestOffset);
        scanned = base + static_cast<LONGLONG>(limit);
        if (source.Stopped() || (keepGoing && !keepGoing(scanned, size))) {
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
