// kelto-cli --entropy.
#include "Entropy.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Files.h"
#include "Listing.h"
#include "Paths.h"
#include "ProgressLine.h"
#include "StopSignals.h"

LONGLONG ReadBlockSize(const std::string& text) {
    // Whole text only, no blanks or sign: a block size is no address to take the start of.
    if (text.empty() || text.find_first_of(" \t+-") != std::string::npos) return -1;
    // A number with anything after it is refused: "4096k" converts for four of its five
    // characters, so the lengths differ.
    if (ConvertedNumberLength(text.c_str(), STIF_SUPPORT_HEX) != text.size()) return -1;
    LONGLONG value = 0;
    if (!StrToInt64ExA(text.c_str(), STIF_SUPPORT_HEX, &value) || value < 1) return -1;
    return value;
}

std::string EntropyLine(const BlockEntropy& block) {
    // Two 64-bit numbers take at most 20 characters each, so the longest line fits with room to
    // spare.
    char line[128];
    // Zero is a byte value like the others, so a block of zero bytes ends in "constant 0x00"; only
    // a negative value leaves the column out.
    if (block.constant >= 0) {
        std::snprintf(line, sizeof line, "%lld\t%lld\t%.3f\tconstant 0x%02x\n", static_cast<long long>(block.start),
                      static_cast<long long>(block.length), block.entropy, static_cast<unsigned>(block.constant));
    } else {
        std::snprintf(line, sizeof line, "%lld\t%lld\t%.3f\n", static_cast<long long>(block.start),
                      static_cast<long long>(block.length), block.entropy);
    }
    return line;
}

int RunEntropyCommand(const std::string& file, LONGLONG blockSize, bool list, bool forceProgress, EntropyPlot* plot) {
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handle == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    LONGLONG size = 0;
    if (!GetFileSizeEx(handle, &size)) {
        // Kept before CloseHandle, which may change errno.
        const int error = errno;
        CloseHandle(handle);
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(), std::strerror(error));
        return 1;
    }
    StopSignalScope stopSignals;
    ProgressLine progress(stderr, ProgressLineWanted(forceProgress), [] { return StopSignalScope::Caught() != 0; });
    Listing listing(progress);
    // The first callback takes each block as it is counted, the second the bytes done so far.
    // Listed lines are flushed before the progress line is redrawn, and returning false after a
    // caught signal ends the count.
    const BlockEntropyOutcome outcome = CountBlockEntropy(
        handle, size, blockSize,
        [&](const BlockEntropy& block) {
            if (list) listing.Print(EntropyLine(block));
            if (plot) plot->AddBlock(block);
        },
        [&](LONGLONG done) {
            listing.Flush();
            ExtractProgressState state;
            state.done = done;
            state.total = size;
            progress.Update(state);
            return StopSignalScope::Caught() == 0;
        });
    CloseHandle(handle);
    // The progress line goes first, so that the last listed lines and a message below don't run
    // into it. The count's error is held in outcome, so these calls can't overwrite it.
    progress.Clear();
    listing.Flush();
    if (outcome.stopped) {
        stopSignals.RaiseCaught();
        return 1;
    }
    if (outcome.error != 0) {
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(), std::strerror(outcome.error));
        return 1;
    }
    if (outcome.shrank) {
        std::fprintf(stderr, "kelto-cli: %s became shorter while it was read: the blocks before its new end are listed\n",
                     file.c_str());
        return 1;
    }
    // A signal caught after the last progress callback did not stop the count, so it is raised
    // here, once the whole listing is out.
    stopSignals.RaiseCaught();
    return 0;
}
