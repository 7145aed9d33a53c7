// The recogniser's scan loop.
//
// Speed: the scan must keep up with reading the file. Each anchor begins with at least two
// bytes, most with four or more, and in arbitrary data a given four bytes start about one
// position in four thousand million. The loop finds the positions where the first four bytes of
// some anchor may stand sixteen at a time: each byte's low and high half pick, through two small
// tables for each of the four places (one instruction each, SSSE3's byte shuffle), the groups of
// anchors whose byte it could be there; a position where a group is left at all four places is
// a candidate (a short anchor's group takes any byte after its end). A candidate's first pair is
// then looked up in a bit table of the anchors' pairs (groups are shared, so they pass more than
// their anchors), and only the anchors that begin with that pair, found through one table, are
// compared with it whole. The groups are chosen for random bytes, text and runs of zero or FF
// bytes (common in binaries) alike, and the positions a block passes are written without a
// branch on each, so that data where many pass costs little more.
// With AVX2 the same runs on 32 positions at a time, with AVX-512 on 64; processors with none
// of them look each position's pair up in the bit table instead.
#include "PieceScanner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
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

// The positions of a buffer where the first bytes of an anchor may stand.
class AnchorPrefixes {
public:
    // How many of an anchor's first bytes the vector search looks at.
    static constexpr int kPrefix = 4;
    // How far past the end of the positions it searches the vector search reads.
    static constexpr std::size_t kReach = 64 + kPrefix;

    AnchorPrefixes() {
        std::vector<std::string_view> prefixes;
        for (const PieceFormat& format : PieceFormats()) {
            const unsigned pair = static_cast<unsigned char>(format.anchor[0]) |
                                  static_cast<unsigned>(static_cast<unsigned char>(format.anchor[1])) << 8;
            m_bits[pair >> 6] |= 1ull << (pair & 63);
            const std::string_view prefix = format.anchor.substr(0, kPrefix);
            if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end()) prefixes.push_back(prefix);
        }
        std::vector<Halves> halves;
        for (const std::string_view prefix : prefixes) halves.push_back(HalvesOf(prefix));
        const std::vector<int> groups = GroupPrefixes(halves);
        for (std::size_t i = 0; i < halves.size(); ++i) {
            for (int at = 0; at < kPrefix; ++at) {
                for (int half = 0; half < 16; ++half) {
                    if (halves[i].low[at] >> half & 1) m_low[at][half] |= static_cast<unsigned char>(1u << groups[i]);
                    if (halves[i].high[at] >> half & 1) m_high[at][half] |= static_cast<unsigned char>(1u << groups[i]);
                }
            }
        }
#ifdef KELTO_SCAN_SSSE3
        m_ssse3 = __builtin_cpu_supports("ssse3");
        m_avx2 = __builtin_cpu_supports("avx2");
        m_avx512 = __builtin_cpu_supports("avx512bw");
#endif
    }

    // Writes to `positions` the candidates below `end`, in order, and returns their count.
    // `positions` must have room for `end` + 128; `bytes` must hold `end` + kReach bytes (those
    // past the data may be anything: a candidate whose anchor does not fit in the data is
    // refused by the comparison with the whole anchor).
    std::size_t Find(const unsigned char* bytes, std::size_t end, std::size_t* positions) const {
#ifdef KELTO_SCAN_SSSE3
        if (m_avx512 && g_instructions == ScanInstructions::Best) return FindAvx512(bytes, end, positions);
        if (m_avx2 && (g_instructions == ScanInstructions::Best || g_instructions == ScanInstructions::AtMostAvx2)) {
            return FindAvx2(bytes, end, positions);
        }
        if (m_ssse3 && g_instructions != ScanInstructions::Plain) return FindSsse3(bytes, end, positions);
#endif
        std::size_t count = 0;
        for (std::size_t at = 0; at < end; ++at) {
            if (IsAnchorPair(bytes + at)) positions[count++] = at;
        }
        return count;
    }

    // True when the two bytes at `bytes` are the first pair of some anchor. The groups of the
    // vector search share their tables among several anchors, and their halves combine: this
    // one lookup sends most of the positions they pass and no anchor begins at back before the
    // anchors are compared.
    bool IsAnchorPair(const unsigned char* bytes) const {
        const unsigned pair = bytes[0] | bytes[1] << 8;
        return (m_bits[pair >> 6] >> (pair & 63)) & 1;
    }

private:
    static constexpr int kGroups = 8;

    // The low and high halves that an anchor's first bytes take, one bit a value; all sixteen
    // past the end of a short anchor, whose next bytes may be anything.
    struct Halves {
        std::array<unsigned, kPrefix> low{}, high{};
    };
    static Halves HalvesOf(std::string_view prefix) {
        Halves halves;
        for (int at = 0; at < kPrefix; ++at) {
            if (at < static_cast<int>(prefix.size())) {
                const unsigned byte = static_cast<unsigned char>(prefix[static_cast<std::size_t>(at)]);
                halves.low[at] = 1u << (byte & 15);
                halves.high[at] = 1u << (byte >> 4);
            } else {
                halves.low[at] = halves.high[at] = 0xffff;
            }
        }
        return halves;
    }

    // How often a group whose prefixes take `halves` passes a position, summed over three kinds
    // of data: random bytes; text (printable ASCII, as in the names and strings of binaries);
    // and data that is mostly runs of zeros and of FF bytes (tables and padding in binaries,
    // erased flash), half of it zeros and a tenth FF. Each is the product, over the first
    // bytes, of how likely a byte passes. A group passes every byte whose low and high half are
    // among those of its prefixes, so a group of 00 00 01 00 and 00 01 00 00 would pass
    // 00 00 00 00 too, and one of "OggS" and "fLaC" would pass "Ogg" then "C".
    static double PassRate(const Halves& halves) {
        double random = 1, text = 1, runs = 1;
        for (int at = 0; at < kPrefix; ++at) {
            const unsigned low = halves.low[at], high = halves.high[at];
            const int lows = __builtin_popcount(low);
            const double any = lows * __builtin_popcount(high) / 256.0;
            // Printable bytes: high halves 2 to 6 with any low half, 7 with all but F.
            const int printable = lows * __builtin_popcount(high & 0x7c) + ((high >> 7) & 1) * __builtin_popcount(low & 0x7fff);
            random *= any;
            text *= printable / 95.0;
            runs *= 0.4 * any + 0.5 * ((low & high) & 1) + 0.1 * ((low >> 15) & (high >> 15) & 1);
        }
        return random + text + runs;
    }

    // Which of the eight groups each prefix goes into: each where it adds least to the sum of
    // the groups' pass rates, then single prefixes moved, and two of different groups swapped,
    // while that lowers the sum.
    static std::vector<int> GroupPrefixes(const std::vector<Halves>& halves) {
        std::vector<int> groups(halves.size(), -1);
        std::array<double, kGroups> rates{};
        // The pass rate of `group` as it is now.
        const auto rateOf = [&](int group) {
            Halves merged;
            bool any = false;
            for (std::size_t i = 0; i < halves.size(); ++i) {
                if (groups[i] != group) continue;
                any = true;
                for (int at = 0; at < kPrefix; ++at) {
                    merged.low[at] |= halves[i].low[at];
                    merged.high[at] |= halves[i].high[at];
                }
            }
            return any ? PassRate(merged) : 0.0;
        };
        // Moves prefix `i` to `group`, keeping the move only when it lowers the sum.
        const auto tryMove = [&](std::size_t i, int group) {
            const int old = groups[i];
            if (old == group) return false;
            const double before = rates[old] + rates[group];
            groups[i] = group;
            const double oldRate = rateOf(old), newRate = rateOf(group);
            if (oldRate + newRate < before * (1 - 1e-9)) {
                rates[old] = oldRate;
                rates[group] = newRate;
                return true;
            }
            groups[i] = old;
            return false;
        };
        for (std::size_t i = 0; i < halves.size(); ++i) {
            int best = 0;
            double bestRise = 0;
            for (int group = 0; group < kGroups; ++group) {
                groups[i] = group;
                const double rise = rateOf(group) - rates[group];
                if (group == 0 || rise < bestRise) best = group, bestRise = rise;
            }
            groups[i] = best;
            rates[best] = rateOf(best);
        }
        for (bool better = true; better;) {
            better = false;
            for (std::size_t i = 0; i < halves.size(); ++i) {
                for (int group = 0; group < kGroups; ++group) better |= tryMove(i, group);
                for (std::size_t j = i + 1; j < halves.size(); ++j) {
                    const int first = groups[i], second = groups[j];
                    if (first == second) continue;
                    const double before = rates[first] + rates[second];
                    std::swap(groups[i], groups[j]);
                    const double firstRate = rateOf(first), secondRate = rateOf(second);
                    if (firstRate + secondRate < before * (1 - 1e-9)) {
                        rates[first] = firstRate;
                        rates[second] = secondRate;
                        better = true;
                    } else {
                        std::swap(groups[i], groups[j]);
                    }
                }
            }
        }
        return groups;
    }

    // Writes at `out` the positions of the bits of `mask`, counted from `at`, and returns the end
    // of what it wrote: eight of them without a branch on each (most masks hold fewer; what is
    // written past their bits is not counted), a loop only for the rest.
    template <typename Mask>
    __attribute__((always_inline)) static std::size_t* Flatten(Mask bits, std::size_t at, std::size_t* out) {
        std::uint64_t mask = bits;
        if (mask == 0) return out;
        const int count = __builtin_popcountll(mask);
        for (int i = 0; i < 8; ++i) {
            out[i] = at + static_cast<std::size_t>(__builtin_ctzll(mask | 1ull << 63));
            mask &= mask - 1;
        }
        for (int i = 8; i < count; ++i) {
            out[i] = at + static_cast<std::size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
        }
        return out + count;
    }

    // Keeps, in order, the positions from `positions` to `written` below `end` whose pair is an
    // anchor's; returns their count. Each is written and kept or not without a branch on it.
    std::size_t KeepAnchorPairs(const unsigned char* bytes, std::size_t end, std::size_t* positions,
                                const std::size_t* written) const {
        std::size_t* kept = positions;
        for (const std::size_t* next = positions; next != written; ++next) {
            const std::size_t position = *next;
            *kept = position;
            kept += position < end && IsAnchorPair(bytes + position);
        }
        return static_cast<std::size_t>(kept - positions);
    }

#ifdef KELTO_SCAN_SSSE3
    __attribute__((target("ssse3"))) std::size_t FindSsse3(const unsigned char* bytes, std::size_t end,
                                                    std::size_t* positions) const {
        // Every position is written, and kept only when its pair is an anchor's: no branch on it.
        std::size_t* found = positions;
        const __m128i lowHalf = _mm_set1_epi8(0x0f);
        __m128i low[kPrefix], high[kPrefix];
        for (int at = 0; at < kPrefix; ++at) {
            low[at] = _mm_load_si128(reinterpret_cast<const __m128i*>(m_low[at]));
            high[at] = _mm_load_si128(reinterpret_cast<const __m128i*>(m_high[at]));
        }
        const __m128i zero = _mm_setzero_si128();
        for (std::size_t at = 0; at < end; at += 16) {
            __m128i left = _mm_set1_epi8(-1);
            for (int next = 0; next < kPrefix; ++next) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + next));
                left = _mm_and_si128(left, _mm_and_si128(_mm_shuffle_epi8(low[next], _mm_and_si128(here, lowHalf)),
                                                         _mm_shuffle_epi8(high[next], _mm_and_si128(_mm_srli_epi16(here, 4), lowHalf))));
            }
            unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(left, zero))) & 0xffffu;
            while (mask != 0) {
                const std::size_t position = at + static_cast<std::size_t>(__builtin_ctz(mask));
                mask &= mask - 1;
                *found = position;
                found += position < end && IsAnchorPair(bytes + position);
            }
        }
        return static_cast<std::size_t>(found - positions);
    }
    __attribute__((target("avx2,popcnt,bmi"))) std::size_t FindAvx2(const unsigned char* bytes, std::size_t end,
                                                  std::size_t* positions) const {
        std::size_t* found = positions;
        const __m256i lowHalf = _mm256_set1_epi8(0x0f);
        // The same sixteen-byte table in both halves: the byte shuffle works within each half.
        __m256i low[kPrefix], high[kPrefix];
        for (int at = 0; at < kPrefix; ++at) {
            low[at] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m_low[at])));
            high[at] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m_high[at])));
        }
        const __m256i zero = _mm256_setzero_si256();
        for (std::size_t at = 0; at < end; at += 32) {
            __m256i left = _mm256_set1_epi8(-1);
            for (int next = 0; next < kPrefix; ++next) {
                const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + next));
                left = _mm256_and_si256(
                    left, _mm256_and_si256(_mm256_shuffle_epi8(low[next], _mm256_and_si256(here, lowHalf)),
                                           _mm256_shuffle_epi8(high[next], _mm256_and_si256(_mm256_srli_epi16(here, 4), lowHalf))));
            }
            const std::uint32_t mask = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(left, zero)));
            found = Flatten(mask, at, found);
        }
        return KeepAnchorPairs(bytes, end, positions, found);
    }
    // AVX-512 (its byte instructions, BW): 64 positions at a time, and the test of the groups
    // gives the mask of candidates directly.
    __attribute__((target("avx512bw,popcnt,bmi"))) std::size_t FindAvx512(const unsigned char* bytes, std::size_t end,
                                                        std::size_t* positions) const {
        std::size_t* found = positions;
        const __m512i lowHalf = _mm512_set1_epi8(0x0f);
        // The same sixteen-byte table in each quarter: the byte shuffle works within each.
        __m512i low[kPrefix], high[kPrefix];
        for (int at = 0; at < kPrefix; ++at) {
            low[at] = _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(m_low[at])));
            high[at] = _mm512_maskz_broadcast_i32x4(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(m_high[at])));
        }
        for (std::size_t at = 0; at < end; at += 64) {
            __m512i groups[kPrefix];
            for (int next = 0; next < kPrefix; ++next) {
                const __m512i here = _mm512_loadu_si512(bytes + at + next);
                groups[next] = _mm512_and_si512(_mm512_shuffle_epi8(low[next], _mm512_and_si512(here, lowHalf)),
                                                _mm512_shuffle_epi8(high[next], _mm512_and_si512(_mm512_srli_epi16(here, 4), lowHalf)));
            }
            const std::uint64_t mask = _mm512_test_epi8_mask(_mm512_and_si512(groups[0], groups[1]), _mm512_and_si512(groups[2], groups[3]));
            found = Flatten(mask, at, found);
        }
        return KeepAnchorPairs(bytes, end, positions, found);
    }
    bool m_ssse3 = false;
    bool m_avx2 = false;
    bool m_avx512 = false;
#endif
    alignas(16) unsigned char m_low[kPrefix][16] = {};
    alignas(16) unsigned char m_high[kPrefix][16] = {};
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

// The member starts that the scan holds ahead of it at once (some ten megabytes), and the places
// beyond them where it walks again to learn the next ones.
constexpr std::size_t kMostMembersHeld = 1 << 17;
constexpr std::size_t kMostResumesHeld = 1 << 12;

// The pieces in the listed order: each held until the scan has passed LongestAnchorDistance()
// beyond its start, then given to the sink with its depth, unless it is too deep.
//
// A piece is found when the scan reaches its signature, which lies at most that far into it,
// and its reader's walk (however far it runs) ends before the scan goes on: so once the scan
// has passed a position, every piece that starts LongestAnchorDistance() or more before it has
// been found, and the order given is the order of the whole list sorted.
class PieceOrder {
public:
    PieceOrder(const PieceSink& sink, ScanOutcome& outcome) : m_sink(sink), m_outcome(outcome) {}

    void Add(Piece&& piece) {
        m_held.push_back(Held{std::move(piece), m_found++});
        m_sorted = false;
    }

    // An inner piece that names what it is in its container: held apart, by its extent, until a
    // piece recognised with that extent takes its place (TakeMemberPlace) or the scan passes it.
    void AddMember(Piece&& piece) {
        const std::pair<LONGLONG, LONGLONG> extent{piece.start, piece.length};
        if (m_members.count(extent)) {
            Add(std::move(piece));
            return;
        }
        m_members.emplace(extent, Held{std::move(piece), m_found++});
    }

    // When a member waits with the extent of `piece`: `piece` takes its place in the order, the
    // member's words after its own description. False when none waits.
    bool TakeMemberPlace(Piece& piece) {
        const auto member = m_members.find({piece.start, piece.length});
        if (member == m_members.end()) return false;
        Held held = std::move(member->second);
        m_members.erase(member);
        piece.description += ", " + held.piece.asMember;
        piece.asMember = std::move(held.piece.asMember);
        held.piece = std::move(piece);
        m_held.push_back(std::move(held));
        m_sorted = false;
        return true;
    }

    // Gives the held pieces that start before `position`, in order.
    void GiveBefore(LONGLONG position) {
        while (!m_members.empty() && m_members.begin()->first.first < position) {
            m_held.push_back(std::move(m_members.begin()->second));
            m_members.erase(m_members.begin());
            m_sorted = false;
        }
        if (m_held.empty()) return;
        if (!m_sorted) {
            // By start, then longer first; of the same extent, in the order found (at one
            // position, the order of the formats' table; a partition before the file system
            // that fills it).
            std::sort(m_held.begin(), m_held.end(), [](const Held& a, const Held& b) {
                if (a.piece.start != b.piece.start) return a.piece.start < b.piece.start;
                if (a.piece.length != b.piece.length) return a.piece.length > b.piece.length;
                return a.found < b.found;
            });
            m_sorted = true;
        }
        std::size_t given = 0;
        while (given < m_held.size() && m_held[given].piece.start < position) Give(m_held[given++].piece);
        m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(given));
    }

    void GiveAll() { GiveBefore(LLONG_MAX); }

private:
    // A piece lies inside those before it in the order that end at or after its end. Of those
    // ends, the kMostNesting largest tell its depth up to kMostNesting: fewer of them reach its
    // end exactly when fewer pieces hold it.
    void Give(const Piece& piece) {
        const LONGLONG end = piece.start + piece.length;
        int depth = 0;
        while (depth < m_endCount && m_ends[static_cast<std::size_t>(depth)] >= end) ++depth;
        if (depth < m_endCount || m_endCount < kMostNesting) {
            // Keeps the largest ends, in falling order.
            int at = std::min(m_endCount, kMostNesting - 1);
            m_endCount = std::min(m_endCount + 1, kMostNesting);
            for (; at > depth; --at) m_ends[static_cast<std::size_t>(at)] = m_ends[static_cast<std::size_t>(at - 1)];
            m_ends[static_cast<std::size_t>(depth)] = end;
        }
        if (depth >= kMostNesting) {
            if (m_outcome.tooDeep++ == 0) m_outcome.firstTooDeep = piece.start;
            return;
        }
        m_sink(piece, depth);
    }

    // A piece and when it was found, among all the pieces of the scan.
    struct Held {
        Piece piece;
        std::uint64_t found;
    };

    const PieceSink& m_sink;
    ScanOutcome& m_outcome;
    std::vector<Held> m_held;
    std::map<std::pair<LONGLONG, LONGLONG>, Held> m_members;  // by start and length
    std::uint64_t m_found = 0;
    bool m_sorted = true;
    std::array<LONGLONG, kMostNesting> m_ends{};
    int m_endCount = 0;
};

class Scanner {
public:
    Scanner(PieceSource& source, ScanOutcome& outcome, PieceOrder& order)
        : m_source(source), m_outcome(outcome), m_order(order), m_formats(PieceFormats()), m_ledgers(m_formats.size()) {
        for (std::size_t index = 0; index < m_formats.size(); ++index) {
            FormatWork work;
            work.type = m_formats[index].type;
            m_outcome.work.push_back(work);
            m_byPair.emplace_back(PairOf(m_formats[index].anchor.data()), index);
            // The anchor's first eight bytes (or fewer) as one word and the mask of those it has.
            Head head;
            for (std::size_t i = 0; i < 8 && i < m_formats[index].anchor.size(); ++i) {
                head.value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_formats[index].anchor[i])) << (8 * i);
                head.mask |= 0xffull << (8 * i);
            }
            m_heads.push_back(head);
        }
        std::sort(m_byPair.begin(), m_byPair.end());  // by pair, then in the order of the table
        for (std::size_t entry = m_byPair.size(); entry-- > 0;) m_firstOfPair[m_byPair[entry].first] = static_cast<std::uint16_t>(entry);
    }

    // Checks the anchors at absolute position `position`; `bytes` holds `available` bytes from there
    // and `before` bytes before it.
    void CheckPosition(LONGLONG position, const unsigned char* bytes, std::size_t available, std::size_t before) {
        const unsigned pair = PairOf(bytes);
        for (std::size_t entry = m_firstOfPair[pair]; entry < m_byPair.size() && m_byPair[entry].first == pair; ++entry) {
            const std::size_t index = m_byPair[entry].second;
            const PieceFormat& format = m_formats[index];
            if (!AnchorAt(index, bytes, available)) continue;
            const LONGLONG start = position - format.anchorOffset;
            if (start < 0) continue;
            if (format.plausible && !format.plausible(bytes, before, available)) continue;
            // A member of a piece found already is no piece of its own; from one beyond those
            // held, the walk learns the next ones.
            bool forMembers = false;
            if (!m_members.empty()) {
                const auto member = m_members.find({start, index});
                if (member != m_members.end()) {
                    if (!member->second) continue;
                    forMembers = true;
                    m_members.erase(member);
                    --m_resumes;
                }
            }
            if (m_source.Stopped()) return;
            WalkLedger& ledger = m_ledgers[index];
            const bool nested = ledger.WalksAt(start) > 0;
            const LONGLONG left = m_source.Size() - start;
            // A walk for members goes again through members that an earlier walk was allowed to
            // read, and ends once it has learnt the next ones: it takes no budget of its own.
            const LONGLONG budget = nested && !forMembers ? kNestedWorkPerByte * left + kNestedWorkAtLeast : kUnbounded;
            // It learns as many as there is room for, at least one: where the scan holds many
            // members ahead of it (archives nested in archives, each of tens of thousands), the
            // next ones are learnt a few at a time.
            const std::size_t wanted =
                forMembers ? std::clamp<std::size_t>(kMostMembersHeld - m_plainMembers, 1, MemberStarts::kMostKept) : 0;
            m_source.BeginWalk(&ledger, budget, wanted);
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
            // A walk for members that learnt all it was asked for goes on from the last of them.
            Remember(index, piece->memberStarts, forMembers && piece->memberStarts.size() >= wanted);
            piece->memberStarts.clear();
            // A failed walk, or one for members: only its members are remembered.
            if (piece->length == 0 || walk.cut || forMembers) continue;
            List(std::move(*piece), false);
        }
    }

    // Forgets the member starts and the walked bytes that the scan has passed.
    void ForgetBefore(LONGLONG position) {
        while (!m_members.empty() && m_members.begin()->first.first < position) {
            (m_members.begin()->second ? m_resumes : m_plainMembers) -= 1;
            m_members.erase(m_members.begin());
        }
        for (WalkLedger& ledger : m_ledgers) ledger.ForgetBefore(position);
    }

private:
    // Gives a piece that checked out to the order, then the pieces its reader found inside it.
    // An inner piece that names what it is in its container waits in the order for a piece
    // recognised at its start with its length, which then takes its place, once, with those words
    // added. The container's anchor lies before its members, so its walk comes first: the
    // recognised piece is found after the inner one, while the order still holds it.
    void List(Piece piece, bool inner) {
        piece.memberStarts.clear();
        std::vector<Piece> held = std::move(piece.inside);
        piece.inside.clear();
        if (inner && !piece.asMember.empty() && piece.length > 0) {
            m_order.AddMember(std::move(piece));
        } else if (inner || !m_order.TakeMemberPlace(piece)) {
            m_order.Add(std::move(piece));
        }
        for (Piece& part : held) List(std::move(part), true);
    }

    // Holds the member starts of a walk of format `index`, while there is room: where there is
    // none, the first left out is held instead, and the scan walks again from it (`fromLast`:
    // from the last member given, whatever the room).
    void Remember(std::size_t index, const MemberStarts& members, bool fromLast) {
        LONGLONG resume = members.ResumeAt();
        std::size_t count = members.size();
        if (fromLast && count > 0) resume = members[--count];
        for (std::size_t i = 0; i < count; ++i) {
            if (m_plainMembers >= kMostMembersHeld) {
                resume = members[i];
                break;
            }
            if (m_members.emplace(std::make_pair(members[i], index), false).second) ++m_plainMembers;
        }
        if (resume < 0) return;
        const auto [held, added] = m_members.emplace(std::make_pair(resume, index), true);
        if (!added) return;  // a member held already: the walk from it is not needed
        if (m_resumes >= kMostResumesHeld) {
            m_members.erase(held);
            ++m_outcome.membersForgotten;
            return;
        }
        ++m_resumes;
    }

    PieceSource& m_source;
    ScanOutcome& m_outcome;
    PieceOrder& m_order;
    // Member starts by (start, format): false for a member, true for one to walk again from.
    std::map<std::pair<LONGLONG, std::size_t>, bool> m_members;
    std::size_t m_plainMembers = 0, m_resumes = 0;

    static unsigned PairOf(const void* bytes) {
        const unsigned char* pair = static_cast<const unsigned char*>(bytes);
        return pair[0] | static_cast<unsigned>(pair[1]) << 8;
    }

    // True when the anchor of format `index` stands whole in the `available` bytes at `bytes`:
    // its first eight bytes compared as one word, where the bytes are there, the rest (and a
    // short buffer's) byte by byte.
    bool AnchorAt(std::size_t index, const unsigned char* bytes, std::size_t available) const {
        const std::string_view anchor = m_formats[index].anchor;
        if (available < anchor.size()) return false;
        if (available < 8) return std::memcmp(bytes, anchor.data(), anchor.size()) == 0;
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        if ((LittleEndian(word) & m_heads[index].mask) != m_heads[index].value) return false;
        return anchor.size() <= 8 || std::memcmp(bytes + 8, anchor.data() + 8, anchor.size() - 8) == 0;
    }
    static std::uint64_t LittleEndian(std::uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return __builtin_bswap64(word);
#else
        return word;
#endif
    }
    struct Head {
        std::uint64_t value = 0, mask = 0;
    };

    // The formats by the first two bytes of their anchor: a candidate is compared with the
    // anchors that begin with its pair only.
    std::vector<std::pair<unsigned, std::size_t>> m_byPair;
    std::vector<std::uint16_t> m_firstOfPair = std::vector<std::uint16_t>(65536, 0xffff);  // into m_byPair
    std::vector<Head> m_heads;  // one a format
    const std::vector<PieceFormat>& m_formats;
    std::vector<WalkLedger> m_ledgers;  // one a format
};

}  // namespace

void SetScanInstructions(ScanInstructions instructions) { g_instructions = instructions; }

LONGLONG LongestAnchorDistance() {
    static const LONGLONG longest = [] {
        LONGLONG distance = 0;
        for (const PieceFormat& format : PieceFormats()) distance = std::max(distance, format.anchorOffset);
        return distance;
    }();
    return longest;
}

ScanOutcome ScanFileStreaming(HANDLE file, const PieceSink& sink, const std::function<bool(LONGLONG, LONGLONG)>& keepGoing) {
    ScanOutcome outcome;
    LONGLONG size = 0;
    if (!GetFileSizeEx(file, &size)) {
        outcome.error = errno != 0 ? errno : EIO;
        return outcome;
    }
    static const AnchorPrefixes prefixes;
    PieceSource source(file, size);
    LONGLONG scanned = 0;
    if (keepGoing) source.SetStopCheck([&] { return !keepGoing(scanned, size); });
    PieceOrder order(sink, outcome);
    Scanner scanner(source, outcome, order);
    std::vector<std::size_t> candidates(kWindow + 128);
    const LONGLONG longestOffset = LongestAnchorDistance() + static_cast<LONGLONG>(kOverlap);
    for (LONGLONG base = 0; base < size; base += static_cast<LONGLONG>(kWindow)) {
        // The window's bytes, and the next kOverlap after them so that an anchor that begins
        // in the window is whole; the vector search reads a little past them.
        const std::size_t got = source.ReadWindow(base, kWindow + kOverlap, AnchorPrefixes::kReach);
        if (source.Error() != 0) break;
        if (got == 0) break;  // the file shrank meanwhile
        const std::size_t limit = std::min(got, kWindow);
        const unsigned char* bytes = source.Window();
        const std::size_t count = prefixes.Find(bytes, std::min(limit, got - 1), candidates.data());
        for (std::size_t candidate = 0; candidate < count; ++candidate) {
            const std::size_t at = candidates[candidate];
            scanner.CheckPosition(base + static_cast<LONGLONG>(at), bytes + at, got - at, at);
        }
        scanner.ForgetBefore(base - longestOffset);
        scanned = base + static_cast<LONGLONG>(limit);
        if (source.Stopped() || (keepGoing && !keepGoing(scanned, size))) {
            outcome.stopped = true;
            break;
        }
        // Every signature before `scanned` has been checked: the pieces that start far enough
        // before it are all found.
        order.GiveBefore(scanned - LongestAnchorDistance());
    }
    outcome.error = source.Error();
    order.GiveAll();
    return outcome;
}

ScanOutcome ScanFile(HANDLE file, const std::function<bool(LONGLONG, LONGLONG)>& keepGoing) {
    std::vector<Piece> pieces;
    ScanOutcome outcome = ScanFileStreaming(file, [&pieces](const Piece& piece, int) { pieces.push_back(piece); }, keepGoing);
    outcome.pieces = std::move(pieces);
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
