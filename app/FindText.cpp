// The text search of the hex view panel.
//
// A search usually runs through a whole file without a match, so the work per byte decides its
// speed. Each position is first tested on two bytes only, the text's first and its last, sixteen
// positions at a time: a data byte passes when it is one of the (at most two) bytes that fold to
// the same lower-case form as the text's byte. Only positions that pass both are compared in full
// through the lower-case table, so the positions found are those of a plain comparison at each
// position in turn. A byte written as an escape matches only itself: it is compared as it is, and
// passes the two-byte test only as itself.
//
// A file is searched in chunks read from its byte source, each searched as one buffer.
#include "FindText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Paths.h"

namespace {

// Whether the n bytes at pData fold to the n bytes of pattern (already folded); where exact[j]
// is nonzero, the byte itself is compared.
inline bool MatchesAt(const BYTE* lower, const BYTE* pData, const BYTE* pattern, const BYTE* exact,
                      UINT n) {
    if (exact == nullptr) {
        for (UINT j = 0; j < n; ++j) {
            if (lower[pData[j]] != pattern[j]) return false;
        }
        return true;
    }
    for (UINT j = 0; j < n; ++j) {
        if ((exact[j] ? pData[j] : lower[pData[j]]) != pattern[j]) return false;
    }
    return true;
}

// Horspool's rule on the lower-case forms: skips the positions that the byte under the text's
// last one rules out. Used where the two-byte test below cannot be: without SSE2, or when a byte
// of the text has more than two bytes folding to its form.
// The shifts are taken over lower-case forms; an exact byte counts by its form there, which
// never skips a match (it only skips less than it could).
UINT SearchBySkipping(const BYTE* lower, const BYTE* pData, UINT nSize, UINT nFrom,
                      const BYTE* pattern, const BYTE* exact, UINT n) {
    const auto form = [&](UINT j) {
        return exact != nullptr && exact[j] ? lower[pattern[j]] : pattern[j];
    };
    std::size_t shift[256];
    for (std::size_t& s : shift) s = n;
    for (UINT j = 0; j + 1 < n; ++j) shift[form(j)] = n - 1 - j;

    const BYTE last = form(n - 1);
    const std::size_t end = nSize - n;  // the last position where the text fits
    for (std::size_t i = nFrom; i <= end; i += shift[lower[pData[i + n - 1]]]) {
        if (lower[pData[i + n - 1]] == last && MatchesAt(lower, pData + i, pattern, exact, n)) {
            return static_cast<UINT>(i);
        }
    }
    return nSize;
}

#if defined(__SSE2__)

// The bytes that fold to the same form as `folded`, into members[0..1]; false when there are
// more than two. A byte with no other case fills both with itself.
bool FoldingTo(const BYTE* lower, BYTE folded, BYTE members[2]) {
    int count = 0;
    for (int c = 0; c < 256; ++c) {
        if (lower[c] != folded) continue;
        if (count == 2) return false;
        members[count++] = static_cast<BYTE>(c);
    }
    if (count == 1) members[1] = members[0];
    return count > 0;
}

// The two-byte test, sixteen positions a block; the positions of a last, partial block are taken
// one by one.
UINT SearchByFirstAndLast(const BYTE* lower, const BYTE* pData, UINT nSize, UINT nFrom,
                          const BYTE* pattern, const BYTE* exact, UINT n, const BYTE first[2],
                          const BYTE last[2]) {
    const __m128i first0 = _mm_set1_epi8(static_cast<char>(first[0]));
    const __m128i first1 = _mm_set1_epi8(static_cast<char>(first[1]));
    const __m128i last0 = _mm_set1_epi8(static_cast<char>(last[0]));
    const __m128i last1 = _mm_set1_epi8(static_cast<char>(last[1]));
    const std::size_t end = nSize - n;  // the last position where the text fits
    std::size_t i = nFrom;
    // A block of positions i..i+15 reads up to pData[i + 15 + n - 1], the data's last byte at most.
    for (; i + 15 <= end; i += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + i));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + i + n - 1));
        const __m128i headsPass =
            _mm_or_si128(_mm_cmpeq_epi8(heads, first0), _mm_cmpeq_epi8(heads, first1));
        const __m128i tailsPass =
            _mm_or_si128(_mm_cmpeq_epi8(tails, last0), _mm_cmpeq_epi8(tails, last1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(headsPass, tailsPass)));
        while (mask != 0) {
            const std::size_t at = i + static_cast<unsigned>(__builtin_ctz(mask));
            if (MatchesAt(lower, pData + at, pattern, exact, n)) return static_cast<UINT>(at);
            mask &= mask - 1;
        }
    }
    for (; i <= end; ++i) {
        if (MatchesAt(lower, pData + i, pattern, exact, n)) return static_cast<UINT>(i);
    }
    return nSize;
}

#endif

}  // namespace

UINT FindTextFolded(const BYTE lower[256], const BYTE* pData, UINT nSize, UINT nFrom,
                    const BYTE* pText, const BYTE* pExact, UINT n) {
    if (n == 0 || nSize < n || nFrom > nSize - n) return nSize;
    std::string text(n, '\0');
    for (UINT j = 0; j < n; ++j) {
        text[j] = static_cast<char>(pExact != nullptr && pExact[j] ? pText[j] : lower[pText[j]]);
    }
    const BYTE* pattern = reinterpret_cast<const BYTE*>(text.data());
#if defined(__SSE2__)
    // The bytes that pass the two-byte test at the text's first and last byte.
    const auto passing = [&](UINT j, BYTE members[2]) {
        if (pExact == nullptr || !pExact[j]) return FoldingTo(lower, pattern[j], members);
        members[0] = members[1] = pattern[j];
        return true;
    };
    BYTE first[2];
    BYTE last[2];
    if (passing(0, first) && passing(n - 1, last)) {
        return SearchByFirstAndLast(lower, pData, nSize, nFrom, pattern, pExact, n, first, last);
    }
#endif
    return SearchBySkipping(lower, pData, nSize, nFrom, pattern, pExact, n);
}

UINT FindTextFolded(const BYTE lower[256], const BYTE* pData, UINT nSize, UINT nFrom,
                    const BYTE* pText, UINT n) {
    return FindTextFolded(lower, pData, nSize, nFrom, pText, nullptr, n);
}

namespace {

void LocaleLowerCase(BYTE lower[256]) {
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<BYTE>(std::tolower(c));
}

}  // namespace

UINT FindTextNoCase(const BYTE* pData, UINT nSize, UINT nFrom, const BYTE* pText, UINT n) {
    BYTE lower[256];
    LocaleLowerCase(lower);
    return FindTextFolded(lower, pData, nSize, nFrom, pText, nullptr, n);
}

bool ParseFindText(const std::string& text, FindPattern& pattern) {
    FindPattern parsed;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && next == 'x') {
            const int high = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
            const int low = i + 3 < text.size() ? HexDigitValue(text[i + 3]) : -1;
            if (high < 0 || low < 0) return false;
            parsed.bytes += static_cast<char>(high * 16 + low);
            parsed.exact += '\1';
            i += 3;
        } else if (text[i] == '\\' && next == '\\') {
            parsed.bytes += '\\';
            parsed.exact += '\0';
            ++i;
        } else {
            parsed.bytes += text[i];
            parsed.exact += '\0';
        }
    }
    pattern = std::move(parsed);
    return true;
}

namespace {

// The pattern's exact flags for FindTextFolded: null without escapes, so the search is the plain
// text search.
const BYTE* ExactFlags(const FindPattern& pattern) {
    const bool bAnyExact = pattern.exact.find('\1') != std::string::npos;
    return bAnyExact ? reinterpret_cast<const BYTE*>(pattern.exact.data()) : nullptr;
}

}  // namespace

UINT FindPatternNoCase(const BYTE* pData, UINT nSize, UINT nFrom, const FindPattern& pattern) {
    BYTE lower[256];
    LocaleLowerCase(lower);
    return FindTextFolded(lower, pData, nSize, nFrom,
                          reinterpret_cast<const BYTE*>(pattern.bytes.data()), ExactFlags(pattern),
                          static_cast<UINT>(pattern.bytes.size()));
}

FindResult FindPatternInSource(hexview::HexByteSource& source, hexview::HexPos from,
                               const FindPattern& pattern, const FindProgress& progress,
                               std::size_t chunkSize) {
    using hexview::HexPos;
    FindResult result;
    const std::size_t n = pattern.bytes.size();
    const HexPos size = source.Size();
    if (n == 0 || from >= size || size - from < n) return result;

    BYTE lower[256];
    LocaleLowerCase(lower);
    const BYTE* text = reinterpret_cast<const BYTE*>(pattern.bytes.data());
    const BYTE* exact = ExactFlags(pattern);
    // A chunk holds at least one whole match, and its length fits the buffer search's UINT.
    chunkSize = std::min<std::size_t>(std::max(chunkSize, n), UINT_MAX);
    const HexPos total = size - from;
    const std::size_t capacity = static_cast<std::size_t>(std::min<HexPos>(chunkSize, total));
    const std::unique_ptr<BYTE[]> buffer(new BYTE[capacity]);

    HexPos next = from;    // the position of the next byte to read
    std::size_t kept = 0;  // bytes at the buffer's start kept from the chunk before
    for (;;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<HexPos>(capacity - kept, size - next));
        const hexview::ReadResult read = source.Read(next, buffer.get() + kept, wanted);
        next += read.count;
        const std::size_t length = kept + read.count;
        if (length >= n) {
            const UINT found = FindTextFolded(lower, buffer.get(), static_cast<UINT>(length), 0,
                                              text, exact, static_cast<UINT>(n));
            if (found != length) {
                result.outcome = FindOutcome::Found;
                result.position = next - length + found;
                return result;
            }
        }
        if (read.status == hexview::ReadStatus::Failed) {
            result.outcome = FindOutcome::ReadFailed;
            result.position = next;
            result.error = read.error;
            return result;
        }
        if (read.status == hexview::ReadStatus::Shrank || read.count < wanted || next >= size) {
            result.shrank = read.status == hexview::ReadStatus::Shrank;
            return result;
        }
        // The positions from length - (n - 1) on were not searched: a match there runs on into
        // the next chunk.
        kept = std::min(n - 1, length);
        if (progress && !progress(next - from, total)) {
            result.outcome = FindOutcome::Cancelled;
            result.position = next - kept;
            return result;
        }
        std::memmove(buffer.get(), buffer.get() + length - kept, kept);
    }
}
