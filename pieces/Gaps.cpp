// The gaps between the outer pieces, with their byte values counted.
//
// Counting every byte of the gaps costs more than reading them (a file of random bytes is one
// gap): the gaps are cut into stretches of 8 MiB that a few threads count at once, each through
// its own buffer, so that --gaps costs about what reading the gaps costs. The caller's question
// whether to go on is asked on the calling thread only, while it waits.
#include "Gaps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "FileRanges.h"

namespace {

constexpr LONGLONG kStretch = 8 << 20;
constexpr unsigned kMostThreads = 4;

// One stretch of a gap to count.
struct Stretch {
    std::size_t gap;
    LONGLONG start, end;
};

}  // namespace

// Adds the counts of the byte values of `count` bytes to `counts`.
void CountValues(const unsigned char* bytes, std::size_t count, std::uint64_t* counts) {
    // A few bytes (a short block) are not worth clearing the tables below for.
    if (count < 256) {
        for (std::size_t i = 0; i < count; ++i) ++counts[bytes[i]];
        return;
    }
    // Four tables of 32-bit counters (a buffer holds fewer bytes than they count), so that runs
    // of one byte value do not wait on one counter; eight bytes a step, as one word.
    std::uint32_t partial[4][256] = {};
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        ++partial[0][word & 0xff];
        ++partial[1][(word >> 8) & 0xff];
        ++partial[2][(word >> 16) & 0xff];
        ++partial[3][(word >> 24) & 0xff];
        ++partial[0][(word >> 32) & 0xff];
        ++partial[1][(word >> 40) & 0xff];
        ++partial[2][(word >> 48) & 0xff];
        ++partial[3][word >> 56];
    }
    for (; i < count; ++i) ++partial[0][bytes[i]];
    for (int value = 0; value < 256; ++value) {
        counts[value] += partial[0][value] + partial[1][value] + partial[2][value] + partial[3][value];
    }
}

double Entropy(const std::uint64_t* counts) {
    std::uint64_t total = 0;
    for (int value = 0; value < 256; ++value) total += counts[value];
    if (total == 0) return 0;
    double entropy = 0;
    for (int value = 0; value < 256; ++value) {
        if (counts[value] == 0) continue;
        const double share = static_cast<double>(counts[value]) / static_cast<double>(total);
        entropy -= share * std::log2(share);
    }
    return entropy;
}

GapsOutcome CountGaps(HANDLE file, const std::vector<std::pair<LONGLONG, LONGLONG>>& ranges,
                      const std::function<bool()>& keepGoing) {
    GapsOutcome outcome;
    if (ranges.empty()) return outcome;

    std::vector<Stretch> stretches;
    for (std::size_t gap = 0; gap < ranges.size(); ++gap) {
        for (LONGLONG at = ranges[gap].first; at < ranges[gap].second; at += kStretch) {
            stretches.push_back({gap, at, std::min(ranges[gap].second, at + kStretch)});
        }
    }
    std::vector<std::array<std::uint64_t, 256>> counts(ranges.size());
    for (auto& gapCounts : counts) gapCounts.fill(0);
    std::mutex lock;
    std::condition_variable done;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<int> error{0};
    unsigned running = 0;
    const auto work = [&] {
        std::vector<unsigned char> buffer(1 << 20);
        std::array<std::uint64_t, 256> stretchCounts;
        for (std::size_t index = next++; index < stretches.size() && !stop; index = next++) {
            const Stretch& stretch = stretches[index];
            stretchCounts.fill(0);
            for (LONGLONG position = stretch.start; position < stretch.end && !stop;) {
                const LONGLONG wanted = std::min<LONGLONG>(stretch.end - position, static_cast<LONGLONG>(buffer.size()));
                const LONGLONG got = ReadFileAt(file, buffer.data(), wanted, position);
                if (got <= 0) {
                    int expected = 0;
                    error.compare_exchange_strong(expected, got < 0 && errno != 0 ? errno : EIO);
                    stop = true;
                    break;
                }
                CountValues(buffer.data(), static_cast<std::size_t>(got), stretchCounts.data());
                position += got;
            }
            std::lock_guard<std::mutex> guard(lock);
            for (int value = 0; value < 256; ++value) counts[stretch.gap][value] += stretchCounts[value];
        }
        std::lock_guard<std::mutex> guard(lock);
        --running;
        done.notify_all();
    };
    const unsigned threads = std::max(1u, std::min({kMostThreads, std::thread::hardware_concurrency(),
                                                    static_cast<unsigned>(stretches.size())}));
    std::vector<std::thread> workers;
    running = threads;
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);
    {
        std::unique_lock<std::mutex> guard(lock);
        while (running > 0) {
            done.wait_for(guard, std::chrono::milliseconds(50));
            if (keepGoing && !stop) {
                guard.unlock();
                const bool goOn = keepGoing();
                guard.lock();
                if (!goOn) {
                    stop = true;
                    outcome.stopped = true;
                }
            }
        }
    }
    for (std::thread& worker : workers) worker.join();
    outcome.error = error;
    if (outcome.stopped || outcome.error != 0) return outcome;

    for (std::size_t gap = 0; gap < ranges.size(); ++gap) {
        Piece piece;
        piece.start = ranges[gap].first;
        piece.length = ranges[gap].second - ranges[gap].first;
        const auto& gapCounts = counts[gap];
        const auto value = std::find(gapCounts.begin(), gapCounts.end(), static_cast<std::uint64_t>(piece.length));
        char text[64];
        if (value != gapCounts.end()) {
            piece.type = "padding";
            std::snprintf(text, sizeof text, "constant 0x%02x", static_cast<unsigned>(value - gapCounts.begin()));
        } else {
            piece.type = "unknown";
            std::snprintf(text, sizeof text, "entropy %.3f bits per byte", Entropy(gapCounts.data()));
        }
        piece.description = text;
        outcome.gaps.push_back(std::move(piece));
    }
    return outcome;
}
