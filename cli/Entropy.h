// kelto-cli --entropy: the entropy of a file block by block, listed and (with --plot) drawn.
#pragma once

#include <string>

#include "EntropyPlot.h"
#include "Win32Types.h"

// The block size of --block N: a whole number of bytes, decimal or hexadecimal with 0x, at least
// 1; -1 for anything else.
LONGLONG ReadBlockSize(const std::string& text);

constexpr LONGLONG kDefaultEntropyBlock = 1 << 20;

// Counts the entropy of `file` in blocks of `blockSize` bytes, with the progress line and the
// stop signals as a scan has them. `list`: each block is printed on standard output as it comes,
// "START\tLENGTH\tENTROPY" (three decimals) with "\tconstant 0xHH" where every byte is one value.
// `plot` (optional) gathers the blocks too. A stop signal ends the count within a second, what
// was printed stays, and kelto-cli ends by that signal. Returns the exit status: 0 when the file
// was read through, 1 when it could not be opened or read or became shorter meanwhile.
int RunEntropyCommand(const std::string& file, LONGLONG blockSize, bool list, bool forceProgress,
                      EntropyPlot* plot = nullptr);

// One block's listed line.
std::string EntropyLine(const BlockEntropy& block);
