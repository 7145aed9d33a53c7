// The bounded reader of the recogniser, on the platform layer's positioned reads.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "FileRanges.h"
#include "Piece.h"

namespace {

// Halves the ranges of a walk: sorted, each second one joined to the one before it with the
// bytes between them.
void JoinRanges(std::vector<std::pair<LONGLONG, LONGLONG>>& ranges) {
    // Sorting by start makes neighbours in the list neighbours in the file: {100,120}, {0,10},
    // {50,60} become {0,60} and {100,120}, the odd last one staying alone.
    std::sort(ranges.begin(), ranges.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ranges.size(); i += 2) {
        std::pair<LONGLONG, LONGLONG> joined = ranges[i];
        // The larger end is kept because the second range may lie wholly inside the first.
        if (i + 1 < ranges.size()) joined.second = std::max(joined.second, ranges[i + 1].second);
        ranges[kept++] = joined;
    }
    ranges.resize(kept);
}

}  // namespace

// A short count is a normal result: the request is clipped to the file's end and, during a walk,
// to the budget and the ledger. Zero can also mean a stop or a failed read; only the latter sets
// m_error.
std::size_t PieceSource::Read(LONGLONG offset, void* buffer, std::size_t count) const {
    if (offset < 0 || offset >= m_size) return 0;
    if (static_cast<LONGLONG>(count) > m_size - offset) count = static_cast<std::size_t>(m_size - offset);
    if (m_walking) {
        if (Stopped()) {
            m_walk.cut = true;
            return 0;
        }
        LONGLONG allowed = std::min<LONGLONG>(static_cast<LONGLONG>(count), m_budget);
        if (m_ledger) allowed = m_ledger->Allowed(offset, allowed);
        if (allowed < static_cast<LONGLONG>(count)) {
            m_walk.cut = true;
            // Decoded can leave the budget below zero, which would turn into a huge unsigned count
            // without this floor.
            count = static_cast<std::size_t>(std::max<LONGLONG>(allowed, 0));
            if (count == 0) return 0;
        }
    }
    LONGLONG got;
    // Only a request that lies wholly in the window is copied from it; one that straddles its edge
    // is read from the file.
    if (offset >= m_windowStart && offset + static_cast<LONGLONG>(count) <= m_windowStart + static_cast<LONGLONG>(m_windowRead)) {
        std::memcpy(buffer, m_window.data() + (offset - m_windowStart), count);
        got = static_cast<LONGLONG>(count);
    } else {
        got = ReadFileAt(m_file, buffer, static_cast<LONGLONG>(count), offset);
    }
    if (got < 0) {
        // The first failure is kept, and EIO stands in for an errno of 0 so that m_error still
        // shows it.
        if (m_error == 0) m_error = errno != 0 ? errno : EIO;
        return 0;
    }
    if (m_walking && got > 0) {
        // Bytes copied from the window are charged like those read from the file.
        m_budget -= got;
        m_walk.bytesRead += got;
        auto& ranges = m_walk.ranges;
        // A sequential walk keeps one range: after {0,4096}, a read of 4096 bytes at 4096 gives
        // {0,8192}.
        if (!ranges.empty() && offset >= ranges.back().first && offset <= ranges.back().second) {
            ranges.back().second = std::max(ranges.back().second, offset + got);
        } else {
            ranges.emplace_back(offset, offset + got);
            if (ranges.size() > Walk::kMostRanges) JoinRanges(ranges);
        }
    }
    return static_cast<std::size_t>(got);
}

std::size_t PieceSource::ReadWindow(LONGLONG offset, std::size_t count, std::size_t slack) {
    // Emptied first, so that Read cannot serve this request from the buffer it is filling.
    m_windowRead = 0;
    m_window.resize(count + slack);
    const std::size_t got = Read(offset, m_window.data(), count);
    m_windowStart = offset;
    m_windowRead = got;
    return got;
}

bool PieceSource::Stopped() const {
    // Once set, a stop is final and the callback is not asked again.
    if (m_stopped) return true;
    // The question may cost a clock reading: asked every 16th time, which is still many times a
    // second while a decoder runs.
    if (m_stopRequested && m_untilStopCheck-- == 0) {
        m_untilStopCheck = 15;
        m_stopped = m_stopRequested();
    }
    return m_stopped;
}

// Decoder output draws on the same budget as reads. Using it up exactly still returns true; one
// byte more cuts the walk.
bool PieceSource::Decoded(std::size_t count) const {
    if (!m_walking) return !Stopped();
    m_walk.bytesDecoded += static_cast<LONGLONG>(count);
    m_budget -= static_cast<LONGLONG>(count);
    if (m_budget < 0 || Stopped()) {
        m_walk.cut = true;
        return false;
    }
    return true;
}

// The ledger is kept by pointer, so it must outlive the walk; null means that only the budget
// limits reads.
void PieceSource::BeginWalk(const WalkLedger* ledger, LONGLONG budget, std::size_t members) {
    m_walking = true;
    m_membersWanted = members;
    m_ledger = ledger;
    m_budget = budget;
    m_walk = Walk{};
}

PieceSource::Walk PieceSource::EndWalk() {
    m_walking = false;
    m_membersWanted = 0;
    m_ledger = nullptr;
    return std::move(m_walk);
}

// False also covers a failed read, so it does not prove a nonzero byte; an empty range gives true.
bool AllZero(const PieceSource& source, LONGLONG offset, LONGLONG count) {
    unsigned char buffer[4096];
    while (count > 0) {
        const std::size_t wanted = count < static_cast<LONGLONG>(sizeof buffer) ? static_cast<std::size_t>(count) : sizeof buffer;
        if (!source.ReadExactly(offset, buffer, wanted)) return false;
        for (std::size_t i = 0; i < wanted; ++i) {
            if (buffer[i] != 0) return false;
        }
        offset += static_cast<LONGLONG>(wanted);
        count -= static_cast<LONGLONG>(wanted);
    }
    return true;
}

// `zeroedWord` counts from `offset`, and its four bytes enter the sum as zeros; a negative value
// means none.
std::optional<std::uint32_t> FileCrc32(const PieceSource& source, LONGLONG offset, LONGLONG count,
                                       LONGLONG zeroedWord) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::clamp<LONGLONG>(count, 1, 1 << 16)));
    uLong crc = crc32(0, nullptr, 0);
    for (LONGLONG done = 0; done < count;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<LONGLONG>(count - done, buffer.size()));
        if (!source.ReadExactly(offset + done, buffer.data(), wanted)) return std::nullopt;
        // The word may straddle two buffers: at 65534, the first pass clears its last two bytes
        // and the next pass, from 65536, clears indices 0 and 1.
        for (LONGLONG at = std::max(zeroedWord, done); zeroedWord >= 0 && at < zeroedWord + 4 && at < done + static_cast<LONGLONG>(wanted); ++at) {
            buffer[static_cast<std::size_t>(at - done)] = 0;
        }
        crc = crc32(crc, buffer.data(), static_cast<uInt>(wanted));
        done += static_cast<LONGLONG>(wanted);
    }
    return static_cast<std::uint32_t>(crc);
}
