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
// With AVX2 the same runs on 32 positions at a time; processors with neither look each
// position's pair up in a bit table instead.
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

// The positions of a buffer where the first pair of an anchor may stand.
class AnchorPairs {
public:
    AnchorPairs() {
        std::vector<unsigned> pairs;
        for (const PieceFormat& format : PieceFormats()) {
            const unsigned first = static_cast<unsigned char>(format.anchor[0]);
            const unsigned second = static_cast<unsigned char>(format.anchor[1]);
            const unsigned pair = first | second << 8;
            m_bits[pair >> 6] |= 1ull << (pair & 63);
            if (std::find(pairs.begin(), pairs.end(), pair) != pairs.end()) continue;
            pairs.push_back(pair);
        }
        // Eight groups; pairs that share one may also match each other's halves, which makes
        // more candidates. Which pairs share a group decides how many: each pair goes where it
        // adds the fewest, then each is moved again while that lowers the count.
        std::vector<int> groupOf(pairs.size(), -1);
        for (std::size_t i = 0; i < pairs.size(); ++i) groupOf[i] = BestGroup(pairs, groupOf, i);
        for (int pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const int before = groupOf[i];
                groupOf[i] = BestGroup(pairs, groupOf, i);
                moved = moved || groupOf[i] != before;
            }
            if (!moved) break;
        }
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const unsigned first = pairs[i] & 0xff, second = pairs[i] >> 8;
            const unsigned char group = static_cast<unsigned char>(1u << groupOf[i]);
            m_firstLow[first & 15] |= group;
            m_firstHigh[first >> 4] |= group;
            m_secondLow[second & 15] |= group;
            m_secondHigh[second >> 4] |= group;
        }
#ifdef KELTO_SCAN_SSSE3
        m_ssse3 = __builtin_cpu_supports("ssse3");
        m_avx2 = __builtin_cpu_supports("avx2");
#endif
    }

    // Appends to `positions` the candidates below `end`, in order. `bytes` must hold `end` +
    // kOverlap bytes (those past the data may be anything).
    void Find(const unsigned char* bytes, std::size_t end, std::vector<std::size_t>& positions) const {
#ifdef KELTO_SCAN_SSSE3
        if (m_avx2 && g_instructions == ScanInstructions::Best) {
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
    // How many of the 65,536 pairs of bytes the groups pass (pairs whose group is -1 left out):
    // those whose first byte's halves some group holds as a first byte and whose second byte's
    // halves the same group holds as a second.
    static unsigned long PassedPairs(const std::vector<unsigned>& pairs, const std::vector<int>& groupOf) {
        unsigned char firstLow[16] = {}, firstHigh[16] = {}, secondLow[16] = {}, secondHigh[16] = {};
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (groupOf[i] < 0) continue;
            const unsigned first = pairs[i] & 0xff, second = pairs[i] >> 8;
            const unsigned char group = static_cast<unsigned char>(1u << groupOf[i]);
            firstLow[first & 15] |= group;
            firstHigh[first >> 4] |= group;
            secondLow[second & 15] |= group;
            secondHigh[second >> 4] |= group;
        }
        // The bytes by the set of groups they pass as a first and as a second byte; then, for
        // each set, the second bytes whose set lies inside it (a sum over subsets).
        unsigned long firsts[256] = {}, seconds[256] = {};
        for (unsigned byte = 0; byte < 256; ++byte) {
            ++firsts[firstLow[byte & 15] & firstHigh[byte >> 4]];
            ++seconds[secondLow[byte & 15] & secondHigh[byte >> 4]];
        }
        for (unsigned bit = 1; bit < 256; bit <<= 1) {
            for (unsigned set = 0; set < 256; ++set) {
                if (set & bit) seconds[set] += seconds[set ^ bit];
            }
        }
        unsigned long apart = 0;  // pairs that share no group
        for (unsigned set = 0; set < 256; ++set) apart += firsts[set] * seconds[~set & 0xff];
        return 65536 - apart;
    }

    // The group where pair `index` lets the fewest pairs of bytes pass (the lowest such group).
    static int BestGroup(const std::vector<unsigned>& pairs, std::vector<int>& groupOf, std::size_t index) {
        int best = 0;
        unsigned long fewest = ~0ul;
        for (int group = 0; group < 8; ++group) {
            groupOf[index] = group;
            const unsigned long passed = PassedPairs(pairs, groupOf);
            if (passed < fewest) {
                fewest = passed;
                best = group;
            }
        }
        return best;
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
    bool m_ssse3 = false;
    bool m_avx2 = false;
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
        for (const PieceFormat& format : m_formats) {
            FormatWork work;
            work.type = format.type;
            m_outcome.work.push_back(work);
        }
    }

    // Checks the anchors at absolute position `position`; `bytes` holds `available` bytes from there
    // and `before` bytes before it.
    void CheckPosition(LONGLONG position, const unsigned char* bytes, std::size_t available, std::size_t before) {
        for (std::size_t index = 0; index < m_formats.size(); ++index) {
            const PieceFormat& format = m_formats[index];
            if (bytes[0] != static_cast<unsigned char>(format.anchor[0])) continue;
            if (available < format.anchor.size() ||
                std::memcmp(bytes, format.anchor.data(), format.anchor.size()) != 0) {
                continue;
            }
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
    static const AnchorPairs pairs;
    PieceSource source(file, size);
    LONGLONG scanned = 0;
    if (keepGoing) source.SetStopCheck([&] { return !keepGoing(scanned, size); });
    PieceOrder order(sink, outcome);
    Scanner scanner(source, outcome, order);
    std::vector<std::size_t> candidates;
    const LONGLONG longestOffset = LongestAnchorDistance() + static_cast<LONGLONG>(kOverlap);
    for (LONGLONG base = 0; base < size; base += static_cast<LONGLONG>(kWindow)) {
        // The window's bytes, and the next kOverlap after them so that an anchor that begins
        // in the window is whole.
        const std::size_t got = source.ReadWindow(base, kWindow + kOverlap);
        if (source.Error() != 0) break;
        if (got == 0) break;  // the file shrank meanwhile
        const std::size_t limit = std::min(got, kWindow);
        const unsigned char* bytes = source.Window();
        candidates.clear();
        pairs.Find(bytes, std::min(limit, got - 1), candidates);
        for (const std::size_t at : candidates) {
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
