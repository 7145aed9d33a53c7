// Find over a file of any size, as the hex view panel runs it: the file read through the hex
// view's file source in the search's chunks and searched in each, against
// `LC_ALL=C grep -a -F -i -q TEXT FILE`, for a text that is not in the file (so both read it
// all), and for the same text after bytes written as escapes (\x1f\x8b\x08) against grep given
// those bytes. The search in chunks of 64 MiB runs beside them, as the third side, to show what
// the chunk size costs. No display is needed.
//
// The sides run in turn, the order flipping every run; the times of every run, the medians, the
// ratio of the medians and the median of the ratios within each run are printed. Before the
// timings the program checks that the texts are absent for both sides, and that for texts taken
// from the start, the middle and the end of the file (letters in the other case) the search finds
// the position grep reports. Any difference ends the program with status 1.
//
//   bench_find FILE TEXT [RUNS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPeers.h"
#include "FindText.h"
#include "HexFileSource.h"

namespace {

using benchpeers::Clock;
using benchpeers::Fail;
using benchpeers::Median;
using benchpeers::PrintRatio;
using benchpeers::PrintTimes;
using benchpeers::RunProgram;
using benchpeers::SecondsSince;
using benchpeers::TextFromFile;


// The search as Find next runs it on its worker: the file opened as the view opens it, then
// searched from its start with a progress callback that never stops it.
FindResult SearchFile(const std::string& path, const FindPattern& pattern,
                      std::size_t chunkSize = kFindChunkSize) {
    hexview::HexFileSource::Opening opening = hexview::HexFileSource::Open(path.c_str());
    if (opening.source == nullptr) {
        std::fprintf(stderr, "bench_find: cannot open %s (errno %d)\n", path.c_str(), opening.error);
        std::exit(2);
    }
    volatile bool cancelled = false;
    return FindPatternInSource(*opening.source, 0, pattern,
                               [&](hexview::HexPos, hexview::HexPos) { return !cancelled; }, chunkSize);
}

// Times the search for `text` (as typed into the Find field) against grep given its bytes.
void Compare(const std::string& path, const std::string& text, int runs) {
    FindPattern pattern;
    if (!ParseFindText(text, pattern)) {
        Fail("the text \"" + text + "\" does not parse");
        return;
    }
    const std::vector<std::string> grep = {"grep", "-a", "-F", "-i", "-q", "-e", pattern.bytes, path};
    const auto ours = [&](std::size_t chunkSize) {
        const Clock::time_point start = Clock::now();
        const FindResult result = SearchFile(path, pattern, chunkSize);
        const double seconds = SecondsSince(start);
        if (result.outcome != FindOutcome::NotFound) Fail("the search finds \"" + text + "\", or fails");
        return seconds;
    };
    const auto peer = [&]() {
        const Clock::time_point start = Clock::now();
        if (RunProgram(grep) != 1) Fail("grep finds \"" + text + "\", or fails; choose another text");
        return SecondsSince(start);
    };
    constexpr std::size_t kLargeChunk = std::size_t{64} << 20;
    ours(kFindChunkSize);
    peer();
    std::vector<double> oursTimes, largeTimes, peerTimes;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) peerTimes.push_back(peer());
        oursTimes.push_back(ours(kFindChunkSize));
        largeTimes.push_back(ours(kLargeChunk));
        if (run % 2 != 0) peerTimes.push_back(peer());
    }
    std::printf("\nSearching for the absent \"%s\" (ms per run):\n", text.c_str());
    char name[64];
    std::snprintf(name, sizeof(name), "Find, chunks of %zu KiB", kFindChunkSize >> 10);
    PrintTimes(name, oursTimes);
    PrintTimes("Find, chunks of 64 MiB", largeTimes);
    PrintTimes("grep -a -F -i -q", peerTimes);
    PrintRatio("Find / grep", oursTimes, peerTimes, 1.0);
    PrintRatio("Find in chunks of 64 MiB / grep", largeTimes, peerTimes, 0);
}

// The positions found for texts taken from the file, against grep's.
void CheckPositions(const std::string& path, long long size) {
    std::printf("Positions of texts taken from the file:\n");
    for (long long start : {0LL, size / 2, std::max(0LL, size - (1LL << 20))}) {
        const std::string text = TextFromFile(path, start);
        if (text.empty()) continue;
        FindPattern pattern;
        ParseFindText(text, pattern);
        const FindResult result = SearchFile(path, pattern);
        std::string grepOutput;
        RunProgram({"grep", "-a", "-F", "-i", "-b", "-o", "-m", "1", "-e", text, path}, &grepOutput);
        const long long byGrep = grepOutput.empty() ? -1 : std::atoll(grepOutput.c_str());
        const long long ours = result.outcome == FindOutcome::Found ? static_cast<long long>(result.position) : -1;
        std::printf("  \"%s\": Find %lld, grep %lld\n", text.c_str(), ours, byGrep);
        if (ours != byGrep || ours < 0) Fail("positions of \"" + text + "\" differ");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_find FILE TEXT [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string text = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const off_t size = fd >= 0 ? lseek(fd, 0, SEEK_END) : -1;
    if (fd >= 0) close(fd);
    if (size <= 0) {
        std::fprintf(stderr, "bench_find: %s must exist and hold bytes\n", path.c_str());
        return 2;
    }
    std::printf("Find over %lld bytes\n", static_cast<long long>(size));
    CheckPositions(path, size);
    Compare(path, text, runs);
    Compare(path, "\\x1f\\x8b\\x08" + text, runs);
    return benchpeers::ExitStatus();
}
