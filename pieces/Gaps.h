// What the recogniser could not name: the ranges of a file that no outer piece covers, each
// listed as a piece of its own (`kelto-cli --scan --gaps`).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Piece.h"

// The gaps of the open file given as `ranges` ([first, second), in order): each listed as a piece
// of type "padding" with the description "constant 0xHH" when every byte is that one value, else
// "unknown" with "entropy E bits per byte" (E with three decimals). Their bytes are read once, on
// a few threads, each through a buffer of its own; `keepGoing` (optional) is asked on the calling
// thread several times a second, and false ends the reading: no gap is then given, and `stopped`
// is set. A failed read ends it too and sets `error` to its error number.
struct GapsOutcome {
    std::vector<Piece> gaps;
    bool stopped = false;
    int error = 0;
};
GapsOutcome CountGaps(HANDLE file, const std::vector<std::pair<LONGLONG, LONGLONG>>& ranges,
                      const std::function<bool()>& keepGoing = nullptr);

// Adds the counts of the byte values of the `count` bytes at `bytes` to `counts` (256 counts).
void CountValues(const unsigned char* bytes, std::size_t count, std::uint64_t* counts);

// The entropy of bytes counted in `counts` (256 counts), in bits per byte.
double Entropy(const std::uint64_t* counts);
