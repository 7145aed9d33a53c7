// A piece that the recogniser found in a file, and the bounded reader that format readers use to
// look at the file's bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "WalkLedger.h"
#include "Win32Types.h"

// How a reader found where a piece ends, said at the end of its listed description.
enum class PieceEnd {
    Unsaid,      // not said (yet)
    Header,      // "(length from header)": a size field of the format gives it
    EndMarker,   // "(through end marker)": the structure's own end record or terminator
    Decoded,     // "(decoded to end)": the compressed data was decoded to its end
    LastRecord,  // "(through last record)": a chain of records walked to the last that checks out
};

// The starts of a piece's members after the first, as its reader passed them: the first
// kMostKept of them, and where the first that was not kept lies. A reader pushes each one; the
// few megabytes that a walk through millions of members (a tar of small files, gzip members
// of a few bytes) would hold are not kept: the scanner walks again from the first left out when
// it gets there, and learns the next ones.
class MemberStarts {
public:
    static constexpr std::size_t kMostKept = 1 << 16;

    void push_back(LONGLONG position) {
        if (m_kept.size() < kMostKept) {
            m_kept.push_back(position);
        } else if (m_resumeAt < 0) {
            m_resumeAt = position;
        }
    }
    bool empty() const { return m_kept.empty() && m_resumeAt < 0; }
    void clear() {
        std::vector<LONGLONG>().swap(m_kept);
        m_resumeAt = -1;
    }
    std::vector<LONGLONG>::const_iterator begin() const { return m_kept.begin(); }
    std::vector<LONGLONG>::const_iterator end() const { return m_kept.end(); }
    std::size_t size() const { return m_kept.size(); }
    LONGLONG operator[](std::size_t index) const { return m_kept[index]; }
    // The first member start that was not kept, or -1 when all were.
    LONGLONG ResumeAt() const { return m_resumeAt; }

private:
    std::vector<LONGLONG> m_kept;
    LONGLONG m_resumeAt = -1;
};

// One known piece: where it starts, how long it is, its type ("gzip", "tar", ...) and a short
// description ("tar, 14 members").
struct Piece {
    LONGLONG start = 0;
    LONGLONG length = 0;
    std::string type;
    std::string description;
    PieceEnd end = PieceEnd::Unsaid;
    // Places inside the piece where a candidate of the same type is the piece's own next member
    // (a tar's later headers, a gzip's later members), not a piece of its own. Kept only while
    // the scan is inside the piece.
    //
    // A reader whose walk through an archive's members failed (a tar cut short) gives a piece of
    // length 0 that is not listed, with the members it passed: a walk from any of them would
    // fail at the same place, so the scan does not try them again. Without this, a cut archive
    // of n members would be walked n times.
    MemberStarts memberStarts;
    // Pieces that the reader found inside this one through its own structure (an ar's members,
    // a disk image's partitions), that have no signature of their own to be found by: the scan
    // lists each as a piece of its own, after this one, and the pieces they hold in their own
    // `inside` too. A reader gives them only with a piece that checked out whole (a failed
    // walk's are dropped with it).
    std::vector<Piece> inside;
    // For a piece inside another: what it is in its container ("ar member data.tar.xz"). When the
    // scan recognises a piece of a known format at the same start with the same length, that
    // piece is listed in its place, once, with these words after its own description. Empty: the
    // inside piece is listed as it is, beside any piece recognised there.
    std::string asMember;
};

// The answer of a reader whose walk failed after passing the members in `walked`.
inline std::optional<Piece> FailedWalk(Piece& walked) {
    if (walked.memberStarts.empty()) return std::nullopt;
    walked.length = 0;
    return std::move(walked);
}

// Reads an open file at any position through the caller's buffer; nothing is mapped and the
// whole file is never held. A failed read is remembered (the first error number) so that the
// scan can report it; to a format reader it looks like the file's end.
//
// The scanner runs each candidate's walk between BeginWalk and EndWalk. Meanwhile every byte the
// reader reads, and every byte its decoder gives (told through Decoded), is charged to the walk;
// a read that reaches bytes the walk may not take (too many walks of the format read them
// already, or its budget is spent) or that comes after a stop was asked for gets only the bytes
// before them, so the reader sees the file end there and gives up.
class PieceSource {
public:
    PieceSource(HANDLE file, LONGLONG size) : m_file(file), m_size(size) {}

    LONGLONG Size() const { return m_size; }

    // Reads up to `count` bytes at `offset` (none past the size the scan began with). Returns
    // the count read.
    std::size_t Read(LONGLONG offset, void* buffer, std::size_t count) const;

    // True when all `count` bytes at `offset` were read.
    bool ReadExactly(LONGLONG offset, void* buffer, std::size_t count) const {
        return Read(offset, buffer, count) == count;
    }

    // The error number of the first failed read, or 0.
    int Error() const { return m_error; }

    // Charges `count` bytes that a decoder produced to the walk. False when the walk must end
    // now: its budget is spent or a stop was asked for. Decoders call it after each output buffer.
    bool Decoded(std::size_t count) const;

    // True once a stop was asked for: readers end their walk, run or search.
    bool Stopped() const;

    // Reads the scan's window, `count` bytes at `offset`, into the source's own buffer, which
    // Window() gives (`count` + `slack` bytes long, the slack for a search that reads a little
    // past the window; those past the bytes read are left as they were). A
    // walk's reads that lie inside it are copied from there (and charged as any read), not asked
    // of the file again: most candidates' first read is a header in the window. Returns the
    // count read.
    std::size_t ReadWindow(LONGLONG offset, std::size_t count, std::size_t slack = 0);
    const unsigned char* Window() const { return m_window.data(); }

    // `stopRequested` is asked (at most every few reads) whether the scan must stop.
    void SetStopCheck(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }

    // What readers learnt on a walk that later walks of the same scan may reuse (how far a search
    // went, what it found there): one object of each type for the scan, made on first use.
    template <typename T>
    T& Learnt() const {
        std::shared_ptr<void>& slot = m_learnt[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // What one walk cost and read.
    struct Walk {
        LONGLONG bytesRead = 0;
        LONGLONG bytesDecoded = 0;
        bool cut = false;  // a limit or a stop ended it: what it found is not believed
        // The ranges it read, merged in order. A walk through many scattered ranges (a tar's
        // headers) keeps at most kMostRanges: beyond that, neighbours are joined with the bytes
        // between them, as if those were read too (the ledger then counts more, never less).
        std::vector<std::pair<LONGLONG, LONGLONG>> ranges;
        static constexpr std::size_t kMostRanges = 1 << 12;
    };

    // Starts a candidate's walk: no read past bytes that `ledger` (optional) refuses, at most
    // `budget` bytes read and decoded. A walk for `members` (1 or more) is one that the scanner
    // makes from a member start it could not keep, only to learn that many members after it.
    void BeginWalk(const WalkLedger* ledger, LONGLONG budget, std::size_t members = 0);

    // True during a walk for members once `members` holds as many as the scanner asked for: the
    // reader may end its walk there, its length is not wanted.
    bool EnoughMembers(const MemberStarts& members) const {
        return m_membersWanted > 0 && members.size() >= m_membersWanted;
    }
    Walk EndWalk();

private:
    HANDLE m_file;
    LONGLONG m_size;
    mutable int m_error = 0;
    std::function<bool()> m_stopRequested;
    mutable bool m_stopped = false;
    mutable unsigned m_untilStopCheck = 0;
    bool m_walking = false;
    std::size_t m_membersWanted = 0;
    const WalkLedger* m_ledger = nullptr;
    mutable LONGLONG m_budget = 0;
    mutable Walk m_walk;
    mutable std::map<std::type_index, std::shared_ptr<void>> m_learnt;
    std::vector<unsigned char> m_window;
    LONGLONG m_windowStart = 0;
    std::size_t m_windowRead = 0;  // the bytes of m_window that hold the file's
};

// Little- and big-endian fields of a header.
inline std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t Le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}
inline std::uint16_t Be16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Be32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// True when the `count` bytes at `offset` are all zero and inside the file.
bool AllZero(const PieceSource& source, LONGLONG offset, LONGLONG count);

// The CRC-32 (as zlib and most formats compute it) of the `count` bytes at `offset`, read as if
// the four bytes at `zeroedWord` (counted from `offset`; -1 for none) were zero, where a format
// keeps its own checksum inside what it covers. Nothing when the bytes cannot all be read.
std::optional<std::uint32_t> FileCrc32(const PieceSource& source, LONGLONG offset, LONGLONG count,
                                       LONGLONG zeroedWord = -1);

// Rounds `value` up to a multiple of `unit`.
inline LONGLONG RoundUp(LONGLONG value, LONGLONG unit) { return (value + unit - 1) / unit * unit; }

// Reads a piece's bytes in order through a small buffer, for formats whose length is found by
// walking many small blocks (GIF's sub-blocks, PNG's chunks, JPEG's scan data): one read a
// buffer, not one a byte. The file's end and a failed read both end the walk.
class ByteWalker {
public:
    ByteWalker(const PieceSource& source, LONGLONG position) : m_source(source), m_position(position) {}

    LONGLONG Position() const { return m_position; }

    // The next byte, or false at the file's end.
    bool Next(unsigned char& byte) {
        if (m_used == m_filled && !Fill()) return false;
        byte = m_buffer[m_used++];
        ++m_position;
        return true;
    }

    // Copies the next `count` bytes to `out`; false when the file ends first.
    bool Take(unsigned char* out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!Next(out[i])) return false;
        }
        return true;
    }

    // Moves `count` bytes on; false when that passes the file's end.
    bool Skip(LONGLONG count) {
        const LONGLONG buffered = static_cast<LONGLONG>(m_filled - m_used);
        if (count <= buffered) {
            m_used += static_cast<std::size_t>(count);
        } else {
            m_used = m_filled = 0;
        }
        m_position += count;
        return count >= 0 && m_position <= m_source.Size();
    }

private:
    bool Fill() {
        m_buffer.resize(16384);
        m_filled = m_source.Read(m_position, m_buffer.data(), m_buffer.size());
        m_used = 0;
        return m_filled > 0;
    }

    const PieceSource& m_source;
    LONGLONG m_position;
    std::vector<unsigned char> m_buffer;
    std::size_t m_used = 0, m_filled = 0;
};
