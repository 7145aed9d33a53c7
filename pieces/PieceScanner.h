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
    std::vector<Piece> pieces;  // sorted by start, then longer first
    int error = 0;              // the error number of a failed read, or 0
    bool stopped = false;       // `keepGoing` asked to stop; `pieces` holds those found so far
    std::vector<FormatWork> work;  // one a format, in the order of the formats' table
    LONGLONG givenUp = 0;          // the candidates given up, of all formats
};

// Scans the open file. `keepGoing` (optional) is told the bytes scanned of the total after each
// window, and several times a second while a reader walks or decodes, and returns false to stop;
// a walk under way then ends within its current read or decoder buffer.
ScanOutcome ScanFile(HANDLE file, const std::function<bool(LONGLONG done, LONGLONG total)>& keepGoing = nullptr);

// Pieces that lie inside no other piece of `pieces` (sorted as ScanFile gives them).
std::vector<Piece> OutermostPieces(const std::vector<Piece>& pieces);

// Which instructions the search for signatures uses: the best the processor has (the default),
// or, so that tests can compare them on any machine, at most AVX2, at most SSSE3, or the plain
// loop.
enum class ScanInstructions { Best, AtMostAvx2, AtMostSsse3, Plain };
void SetScanInstructions(ScanInstructions instructions);
