// The recogniser: reads a file once through a bounded window, finds the signatures of the known
// formats, and lets each format's reader check the candidates. No display, no decompression to
// look inside a piece: pieces nested in another are found in the file's own bytes.
#pragma once

#include <functional>
#include <vector>

#include "Piece.h"

// What the walks of one format cost: every byte its readers read and their decoders gave, and
// the candidates given up because a walk reached bytes that enough walks of the format had read
// already, or spent its budget.
struct FormatWork {
    const char* type = "";
    LONGLONG bytesRead = 0;
    LONGLONG bytesDecoded = 0;
    LONGLONG givenUp = 0;
};

struct ScanOutcome {
    std::vector<Piece> pieces;  // ScanFile's: sorted by start, then longer first (then the holder first)
    int error = 0;              // the error number of a failed read, or 0
    bool stopped = false;       // `keepGoing` asked to stop; `pieces` holds those found so far
    std::vector<FormatWork> work;  // one a format, in the order of the formats' table
    LONGLONG givenUp = 0;          // the candidates given up, of all formats
    // The pieces not listed because they lie inside kMostNesting others, and the start of the
    // first of them (-1 when none).
    LONGLONG tooDeep = 0;
    LONGLONG firstTooDeep = -1;
    // Runs of members that the scan could not keep track of (more than it holds ahead of it at
    // once, in a crafted file): a member among them may be listed as a piece of its own.
    LONGLONG membersForgotten = 0;
};

// Nesting is listed to this depth: a piece that lies inside kMostNesting others is not listed
// (nor, then, any inside it). A crafted file of nested lists holds millions of pieces one inside
// the other; no real file nests so deep.
constexpr int kMostNesting = 16;

// The most bytes between the start of a piece and the signature that finds it (iso9660's,
// 32 KiB on): the scan holds each piece back until it has passed that far beyond the piece's
// start, since no piece that starts before it can be found later.
LONGLONG LongestAnchorDistance();

// A listed piece and how many listed pieces it lies inside (0 for an outermost one).
using PieceSink = std::function<void(const Piece& piece, int depth)>;

// Scans the open file and gives each piece to `sink` in the listed order (by start, then longer
// first; pieces of the same start and length in the order of the formats' table) as soon as the
// scan has passed LongestAnchorDistance() beyond its start, the rest at the end (or the stop, or
// a failed read). Pieces inside kMostNesting others are counted in `tooDeep`, not given. What the
// scan holds meanwhile does not grow with the number of pieces: `pieces` stays empty.
// `keepGoing` (optional) is told the bytes scanned of the total after each window, and several
// times a second while a reader walks or decodes, and returns false to stop; a walk under way
// then ends within its current read or decoder buffer.
ScanOutcome ScanFileStreaming(HANDLE file, const PieceSink& sink,
                              const std::function<bool(LONGLONG done, LONGLONG total)>& keepGoing = nullptr);

// The same scan, with the pieces collected in `pieces` (for files of a few pieces: the dialog,
// the tests).
ScanOutcome ScanFile(HANDLE file, const std::function<bool(LONGLONG done, LONGLONG total)>& keepGoing = nullptr);

// Pieces that lie inside no other piece of `pieces` (sorted as ScanFile gives them).
std::vector<Piece> OutermostPieces(const std::vector<Piece>& pieces);

// Which instructions the search for signatures uses: the best the processor has (the default),
// or, so that tests can compare them on any machine, at most AVX2, at most SSSE3, or the plain
// loop.
enum class ScanInstructions { Best, AtMostAvx2, AtMostSsse3, Plain };
void SetScanInstructions(ScanInstructions instructions);
