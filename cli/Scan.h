// kelto-cli --scan: lists the known pieces of a file, and with --extract copies the outermost
// ones into a folder through the same Copy as kelto-cli's range copy.
#pragma once

#include <string>
#include <vector>

#include "EntropyPlot.h"
#include "Win32Types.h"

// Runs `kelto-cli --scan [--gaps] [--extract FOLDER [--max-pieces N]] FILE`; `gaps`: the listing
// also holds the ranges that no outer piece covers (CountGaps). `operands` are the command's
// operands (one FILE); `extractFolder` is empty without --extract; `maxPieces` is N, or -1
// without --max-pieces (then at most 10,000 pieces are written). A file without a known piece
// lists nothing, and says so on standard error when that is a terminal (212). Returns the exit
// status: 0 when the file was read through (and every piece written), 1 on a read or write
// failure, more pieces to write than allowed, an output name that exists or a folder refused
// (another user's, a symbolic link, one that others may write and that is not sticky), 2 on a
// usage error. `pictured` (optional) receives the pieces of the first three depths (the
// first 100,000 of them), in the listing's order, for a picture.
int RunScanCommand(const std::vector<std::string>& operands, const std::string& extractFolder, LONGLONG maxPieces,
                   bool forceProgress, bool gaps = false, std::vector<PicturedPiece>* pictured = nullptr);
