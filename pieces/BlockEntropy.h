// The entropy of a file block by block (`kelto-cli --entropy`, its picture): display-free, read
// through bounded buffers on a few threads, the blocks given back in order.
#pragma once

#include <cstdint>
#include <functional>

#include "Win32Types.h"

// One block: where it lies, its Shannon entropy in bits per byte (0 to 8), and the one value of
// all its bytes when they are all that value (-1 otherwise).
struct BlockEntropy {
    LONGLONG start = 0;
    LONGLONG length = 0;
    double entropy = 0;
    int constant = -1;
};

// The block at `start` whose byte values were counted in `counts` (256 counts; the length is
// their sum).
BlockEntropy DescribeBlock(LONGLONG start, const std::uint64_t* counts);

// How a count of blocks ended: read through, stopped (`keepGoing` said no), failed (`error`, an
// error number), or ended early because the file became shorter than it was (`shrank`: the
// blocks before the missing bytes were given).
struct BlockEntropyOutcome {
    LONGLONG blocks = 0;
    bool stopped = false;
    bool shrank = false;
    int error = 0;
};

// Counts the bytes [0, `size`) of the open `file` in blocks of `blockSize` bytes (the last one
// may be shorter) and gives each block to `onBlock` in order, on the calling thread. The reading
// and counting run on up to `threads` threads (0: one for each processor this process may run
// on), each with its own buffer of a few MiB; what waits to be given back stays bounded whatever
// the block size. `keepGoing` (optional) is asked on the calling thread after each run of blocks
// given back (at most 8 MiB) and at least every 50 ms while it waits, with the bytes given back
// so far; false ends the count within a few milliseconds.
BlockEntropyOutcome CountBlockEntropy(HANDLE file, LONGLONG size, LONGLONG blockSize,
                                      const std::function<void(const BlockEntropy&)>& onBlock,
                                      const std::function<bool(LONGLONG done)>& keepGoing = nullptr,
                                      unsigned threads = 0);

// The processors this process may run on (its affinity, as taskset sets it), at least 1.
unsigned UsableProcessors();
