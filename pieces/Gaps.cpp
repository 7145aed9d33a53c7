// The gaps between the outer pieces, with their byte values counted.
#include "Gaps.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "FileRanges.h"
#include "PieceScanner.h"

namespace {

// Counts the bytes of [start, end) of the file into `counts`. False on a stop or a failed read.
bool CountBytes(HANDLE file, LONGLONG start, LONGLONG end, std::uint64_t* counts, const std::function<bool()>& keepGoing,
                GapsOutcome& outcome) {
    static thread_local std::vector<unsigned char> buffer(1 << 20);
    // Four tables, so that runs of one byte value do not wait on one counter.
    std::uint64_t partial[4][256] = {};
    for (LONGLONG position = start; position < end;) {
        if (keepGoing && !keepGoing()) {
            outcome.stopped = true;
            return false;
        }
        const LONGLONG wanted = std::min<LONGLONG>(end - position, static_cast<LONGLONG>(buffer.size()));
        const LONGLONG got = ReadFileAt(file, buffer.data(), wanted, position);
        if (got <= 0) {
            outcome.error = got < 0 && errno != 0 ? errno : EIO;
            return false;
        }
        const unsigned char* bytes = buffer.data();
        const std::size_t count = static_cast<std::size_t>(got);
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            ++partial[0][bytes[i]];
            ++partial[1][bytes[i + 1]];
            ++partial[2][bytes[i + 2]];
            ++partial[3][bytes[i + 3]];
        }
        for (; i < count; ++i) ++partial[0][bytes[i]];
        position += got;
    }
    for (int value = 0; value < 256; ++value) {
        counts[value] = partial[0][value] + partial[1][value] + partial[2][value] + partial[3][value];
    }
    return true;
}

}  // namespace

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

GapsOutcome FindGaps(HANDLE file, LONGLONG size, const std::vector<Piece>& pieces, const std::function<bool()>& keepGoing) {
    GapsOutcome outcome;
    std::vector<std::pair<LONGLONG, LONGLONG>> ranges;
    LONGLONG covered = 0;
    for (const Piece& piece : OutermostPieces(pieces)) {
        if (piece.start > covered) ranges.emplace_back(covered, piece.start);
        covered = std::max(covered, piece.start + piece.length);
    }
    if (size > covered) ranges.emplace_back(covered, size);
    for (const auto& [start, end] : ranges) {
        std::uint64_t counts[256];
        if (!CountBytes(file, start, end, counts, keepGoing, outcome)) return outcome;
        Piece gap;
        gap.start = start;
        gap.length = end - start;
        const auto value = std::find(counts, counts + 256, static_cast<std::uint64_t>(gap.length));
        char text[64];
        if (value != counts + 256) {
            gap.type = "padding";
            std::snprintf(text, sizeof text, "constant 0x%02x", static_cast<unsigned>(value - counts));
        } else {
            gap.type = "unknown";
            std::snprintf(text, sizeof text, "entropy %.3f bits per byte", Entropy(counts));
        }
        gap.description = text;
        outcome.gaps.push_back(std::move(gap));
    }
    return outcome;
}

std::vector<Piece> WithGaps(std::vector<Piece> pieces, const std::vector<Piece>& gaps) {
    pieces.insert(pieces.end(), gaps.begin(), gaps.end());
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    return pieces;
}
