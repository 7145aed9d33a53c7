// The entropy of a file block by block.
//
// Counting the byte values costs more than reading them, so the file is cut into units that a
// few threads read and count at once, each through its own buffer; the calling thread gives the
// blocks back in the file's order. A unit is a run of whole blocks (at most 8 MiB, at most 16,384
// blocks) or, for blocks longer than 8 MiB, an 8 MiB piece of one block whose counts are added
// up by the calling thread. Only a window of units twice the threads ahead of the one given back
// is read, so memory stays bounded whatever the file's size and the block size.
#include "BlockEntropy.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "FileRanges.h"
#include "Gaps.h"

namespace {

constexpr LONGLONG kUnitBytes = 8 << 20;
constexpr LONGLONG kMostBlocksInUnit = 16384;
constexpr LONGLONG kBufferBytes = 1 << 20;
constexpr unsigned kMostThreads = 16;

using Counts = std::array<std::uint64_t, 256>;

// What one unit gave: its whole blocks, or (a piece of a long block) its counts; how it ended.
struct UnitResult {
    bool ready = false;
    std::vector<BlockEntropy> blocks;
    Counts counts{};
    bool shrank = false;
    int error = 0;
};

}  // namespace

BlockEntropy DescribeBlock(LONGLONG start, const std::uint64_t* counts) {
    BlockEntropy block;
    block.start = start;
    int values = 0, last = -1;
    for (int value = 0; value < 256; ++value) {
        if (counts[value] == 0) continue;
        block.length += static_cast<LONGLONG>(counts[value]);
        ++values;
        last = value;
    }
    if (values == 1) {
        block.constant = last;
    } else if (values > 1) {
        block.entropy = Entropy(counts);
    }
    return block;
}

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

BlockEntropyOutcome CountBlockEntropy(HANDLE file, LONGLONG size, LONGLONG blockSize,
                                      const std::function<void(const BlockEntropy&)>& onBlock,
                                      const std::function<bool(LONGLONG done)>& keepGoing, unsigned threads) {
    BlockEntropyOutcome outcome;
    if (size <= 0 || blockSize <= 0) return outcome;

    // Units: runs of whole blocks, or pieces of one long block.
    const bool piecesOfBlocks = blockSize > kUnitBytes;
    const LONGLONG blockCount = (size - 1) / blockSize + 1;
    const LONGLONG piecesPerBlock = piecesOfBlocks ? (blockSize - 1) / kUnitBytes + 1 : 1;
    const LONGLONG blocksPerUnit = piecesOfBlocks ? 1 : std::min(kMostBlocksInUnit, kUnitBytes / blockSize);
    // The last block may be shorter, and have fewer pieces, than the others.
    const LONGLONG lastBlockPieces = ((size - (blockCount - 1) * blockSize) - 1) / kUnitBytes + 1;
    const LONGLONG unitCount = piecesOfBlocks ? (blockCount - 1) * piecesPerBlock + lastBlockPieces
                                              : (blockCount - 1) / blocksPerUnit + 1;
    const auto unitRange = [&](LONGLONG unit) {
        LONGLONG start, end;
        if (piecesOfBlocks) {
            const LONGLONG blockStart = unit / piecesPerBlock * blockSize;
            start = blockStart + unit % piecesPerBlock * kUnitBytes;
            end = std::min(blockStart + blockSize, start + kUnitBytes);
        } else {
            start = unit * blocksPerUnit * blockSize;
            end = start + blocksPerUnit * blockSize;
        }
        return std::make_pair(std::min(start, size), std::min(end, size));
    };

    if (threads == 0) threads = UsableProcessors();
    threads = static_cast<unsigned>(std::max<LONGLONG>(1, std::min<LONGLONG>({threads, kMostThreads, unitCount})));
    const LONGLONG window = 2 * static_cast<LONGLONG>(threads);
    std::vector<UnitResult> slots(static_cast<std::size_t>(window));
    std::mutex lock;
    std::condition_variable unitDone, slotFree;
    LONGLONG nextUnit = 0, givenBack = 0;
    std::atomic<bool> stop{false};

    const auto work = [&] {
        std::vector<unsigned char> buffer(static_cast<std::size_t>(kBufferBytes));
        for (;;) {
            LONGLONG unit;
            {
                std::unique_lock<std::mutex> guard(lock);
                slotFree.wait(guard, [&] { return stop || nextUnit >= unitCount || nextUnit < givenBack + window; });
                if (stop || nextUnit >= unitCount) return;
                unit = nextUnit++;
            }
            UnitResult result;
            const auto [start, end] = unitRange(unit);
            Counts counts{};
            LONGLONG blockStart = start;
            for (LONGLONG position = start; position < end && !stop;) {
                const LONGLONG wanted = std::min(end - position, kBufferBytes);
                const LONGLONG got = ReadFileAt(file, buffer.data(), wanted, position);
                if (got < 0) {
                    result.error = errno != 0 ? errno : EIO;
                    break;
                }
                if (got == 0) {
                    result.shrank = true;
                    break;
                }
                // The bytes read, block by block: a block may begin in one read and end in the next.
                for (LONGLONG at = 0; at < got;) {
                    const LONGLONG blockEnd = piecesOfBlocks ? end : std::min(size, blockStart + blockSize);
                    const LONGLONG take = std::min(got - at, blockEnd - (position + at));
                    CountValues(buffer.data() + at, static_cast<std::size_t>(take), counts.data());
                    at += take;
                    if (!piecesOfBlocks && position + at == blockEnd) {
                        result.blocks.push_back(DescribeBlock(blockStart, counts.data()));
                        counts.fill(0);
                        blockStart = blockEnd;
                    }
                }
                position += got;
            }
            result.counts = counts;
            result.ready = true;
            std::lock_guard<std::mutex> guard(lock);
            slots[static_cast<std::size_t>(unit % window)] = std::move(result);
            unitDone.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);

    // The calling thread gives the units back in order and asks whether to go on.
    Counts blockCounts{};
    LONGLONG done = 0;
    const auto goOn = [&] {
        if (!keepGoing || keepGoing(done)) return true;
        outcome.stopped = true;
        return false;
    };
    while (givenBack < unitCount && !outcome.stopped) {
        UnitResult result;
        {
            std::unique_lock<std::mutex> guard(lock);
            UnitResult& slot = slots[static_cast<std::size_t>(givenBack % window)];
            if (!slot.ready) {
                unitDone.wait_for(guard, std::chrono::milliseconds(50));
                if (!slot.ready) {
                    guard.unlock();
                    goOn();
                    continue;
                }
            }
            result = std::move(slot);
            slot = UnitResult();
        }
        const LONGLONG unit = givenBack;
        for (const BlockEntropy& block : result.blocks) {
            onBlock(block);
            ++outcome.blocks;
            done = block.start + block.length;
        }
        if (piecesOfBlocks && result.error == 0 && !result.shrank) {
            for (int value = 0; value < 256; ++value) blockCounts[value] += result.counts[value];
            done = unitRange(unit).second;
            if (unit % piecesPerBlock == piecesPerBlock - 1 || unit == unitCount - 1) {
                onBlock(DescribeBlock(unit / piecesPerBlock * blockSize, blockCounts.data()));
                ++outcome.blocks;
                blockCounts.fill(0);
            }
        }
        if (result.error != 0 || result.shrank) {
            outcome.error = result.error;
            outcome.shrank = result.shrank;
            break;
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            ++givenBack;
        }
        slotFree.notify_all();
        if (!goOn()) break;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
    }
    slotFree.notify_all();
    for (std::thread& worker : workers) worker.join();
    return outcome;
}
