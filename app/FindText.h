// The dialog's text search over the bytes the hex view shows: in a buffer, or read from the
// view's byte source in chunks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "HexByteSource.h"
#include "Win32Types.h"

// What the Find text field asks for: the bytes to find, and for each whether it must match
// exactly (a byte written as an escape) or in either case (a byte typed plainly).
struct FindPattern {
    std::string bytes;
    std::string exact;  // one entry per byte: 1 exactly, 0 in either case
};

// Reads the Find text field: \xHH stands for the byte HH (hexadecimal digits in either case),
// and matches exactly that byte; \\ for one backslash; a backslash followed by anything else
// (or by nothing) is taken as it stands, so C:\data is searched as typed. False, and nothing
// meant, when \x is not followed by two hexadecimal digits.
bool ParseFindText(const std::string& text, FindPattern& pattern);

// The first position from nFrom on where the pattern stands in the nSize bytes of pData, its
// plainly typed bytes compared without regard to case under the current locale's lower-case
// mapping; nSize when there is none (also when the pattern is empty or does not fit).
UINT FindPatternNoCase(const BYTE* pData, UINT nSize, UINT nFrom, const FindPattern& pattern);

// The first position from nFrom on where the n bytes of pText stand in the nSize bytes of pData,
// letters of either case counting as equal under the current locale's lower-case mapping; nSize
// when there is none (also when n is 0 or the text does not fit behind nFrom).
UINT FindTextNoCase(const BYTE* pData, UINT nSize, UINT nFrom, const BYTE* pText, UINT n);

// The same search with the lower-case mapping given as a table: two bytes count as equal when
// lower[] maps them to the same byte. FindTextNoCase passes the table built from std::tolower;
// any mapping works, also one that folds three or more bytes together.
UINT FindTextFolded(const BYTE lower[256], const BYTE* pData, UINT nSize, UINT nFrom,
                    const BYTE* pText, UINT n);
// The same with bytes that match only themselves: where pExact[j] is nonzero, byte j of the text
// is compared as it is (pExact may be null: no such byte).
UINT FindTextFolded(const BYTE lower[256], const BYTE* pData, UINT nSize, UINT nFrom,
                    const BYTE* pText, const BYTE* pExact, UINT n);

// How a search of a byte source ended.
enum class FindOutcome {
    Found,       // position holds where the first match starts
    NotFound,    // no match from the start position to the end (also: empty pattern, no room)
    Cancelled,   // the progress callback said stop: position holds the first position not
                 // searched yet, where a search from there goes on without missing a match
    ReadFailed,  // a read failed: error holds its errno, position the first byte not read
};

struct FindResult {
    FindOutcome outcome = FindOutcome::NotFound;
    hexview::HexPos position = 0;
    int error = 0;
    // NotFound because the source ended before the size it gave at the search's start (a file
    // that shrank): the bytes up to its new end were searched.
    bool shrank = false;
};

// Told between two chunks how many of the bytes the search covers it has read, and how many it
// covers in all (from the start position to the size); answers whether to go on.
using FindProgress = std::function<bool(hexview::HexPos done, hexview::HexPos total)>;

// The piece a search reads at once: small enough to stay in the processor's cache from the read
// to the search, where a chunk of many MiB is copied out to memory and searched from there again
// (bench/panel/find.sh shows both), and Cancel is seen after every MiB.
constexpr std::size_t kFindChunkSize = std::size_t{1} << 20;

// The first position from `from` on where the pattern stands in the source, compared as
// FindPatternNoCase compares. The source is read in chunks of at most `chunkSize` bytes (at least
// the pattern's length), each starting with the last pattern length less one bytes of the one
// before, so a match across two chunks is found once, at its first position. `progress`, when
// given, is asked after every chunk but the last. A match in the bytes read before a failed read
// is found; a read failing before any match ends the search as ReadFailed.
FindResult FindPatternInSource(hexview::HexByteSource& source, hexview::HexPos from,
                               const FindPattern& pattern, const FindProgress& progress = {},
                               std::size_t chunkSize = kFindChunkSize);
