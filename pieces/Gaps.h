// What the recogniser could not name: the ranges of a file that no outer piece covers, each
// listed as a piece of its own (`kelto-cli --scan --gaps`).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Piece.h"

// The ranges of the open file (`size` bytes) that lie in none of `pieces` (sorted as ScanFile
// gives them), in order: type "padding" with the description "constant 0xHH" when every byte is
// that one value, else "unknown" with "entropy E bits per byte" (E with three decimals). Each is
// read once through a bounded buffer; `keepGoing` (optional) is asked between reads, and false
// ends the reading: the gaps are then not all given, and `stopped` is set. A failed read ends
// it too and sets `error` to its error number.
struct GapsOutcome {
    std::vector<Piece> gaps;
    bool stopped = false;
    int error = 0;
};
GapsOutcome FindGaps(HANDLE file, LONGLONG size, const std::vector<Piece>& pieces,
                     const std::function<bool()>& keepGoing = nullptr);

// The pieces and the gaps in one listing, sorted by start (then the longer first).
std::vector<Piece> WithGaps(std::vector<Piece> pieces, const std::vector<Piece>& gaps);

// The entropy of bytes counted in `counts` (256 counts), in bits per byte.
double Entropy(const std::uint64_t* counts);
