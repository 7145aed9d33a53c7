// The journal of a Cut whose range is shorter than the stretch the tail moves in between two
// flushes. Such a stretch writes over bytes whose new copies it writes itself: a power loss in
// it could keep one and lose the other. So the bytes a stretch will write are first written to
// the journal and flushed; after a power loss, the newest record tells how far the Cut got and
// holds the bytes of the stretch it was in.
//
// The journal lies beside the input, in its folder (the same file system: as durable as the
// input), named after it: "in.bin" has "in.bin.kelto-journal". It holds two slots; records
// alternate between them, each with a sequence number, the input's inode, its size before the
// Cut, the range, the stretch, what the record's stretch moves, its bytes, and a checksum over
// the record's header and bytes. The newest record whose checksum holds wins: a record torn by
// a power loss leaves the one before it, whose stretch had not started the next one yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Win32Types.h"

// The journal's path for an input path.
std::string CutJournalPath(const std::string& inputPath);

// What a record says.
enum class JournalStep : std::uint64_t {
    Start = 1,     // the tail stands where it was; the range's place may differ from the range,
                   // which is in the output (written when the Cut begins to move the tail, and
                   // when a put-back writes the range back)
    Forward = 2,   // a stretch of the move down: `count` bytes from `from` go to `to`
    Back = 3,      // a stretch of the put-back, up by the range's length
    PutBack = 4,   // the input is as it was before the Cut: nothing to complete
};

struct JournalRecord {
    std::uint64_t sequence = 0;
    JournalStep step = JournalStep::Start;
    std::uint64_t inode = 0;
    LONGLONG sizeBefore = 0;  // the input's size before the Cut (bytes appended since included)
    LONGLONG start = 0;
    LONGLONG length = 0;
    LONGLONG stretch = 0;     // the largest count of a record: its slot's room
    LONGLONG from = 0;        // Forward, Back: where the stretch's bytes stood
    LONGLONG to = 0;          // where they go
    LONGLONG count = 0;
    LONGLONG movedAfter = 0;  // the tail's first bytes at the start address once the stretch is
                              // done (the forward count), 0 for Start
    std::vector<unsigned char> bytes;  // Forward, Back: the `count` bytes from `from`, as they
                                       // were before the stretch
};

// Writes the journal of one Cut. Every write and flush passes the file layer's fault seam.
class CutJournal {
public:
    CutJournal() = default;
    CutJournal(const CutJournal&) = delete;
    CutJournal& operator=(const CutJournal&) = delete;
    ~CutJournal();

    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

    // Creates the journal beside the input (an existing one is an error, EEXIST) with room for
    // records of up to `stretch` bytes, reserved, writes the Start record, flushes it and the
    // folder. False with errno set; nothing is left behind.
    bool Create(const std::string& inputPath, HANDLE input, LONGLONG start, LONGLONG length, LONGLONG sizeBefore,
                LONGLONG stretch);

    // Opens the journal of an interrupted Cut, whose newest record is `newest`, to go on
    // writing records after it. False with errno set.
    bool Continue(const std::string& inputPath, HANDLE input, const JournalRecord& newest);

    // Reads the `count` bytes of the input from `from` on and writes them, with the stretch
    // that moves them to `to`, as the next record; flushes it. False with errno set (EFBIG
    // when `count` is more than the journal has room for).
    bool Record(JournalStep step, LONGLONG from, LONGLONG to, LONGLONG count, LONGLONG movedAfter,
                LONGLONG sizeBefore);

    // Writes a record without bytes (PutBack) and flushes it.
    bool Mark(JournalStep step, LONGLONG sizeBefore);

    // Closes and deletes the journal, then flushes its folder. False with errno set.
    bool Remove();

private:
    bool Write(JournalRecord& record);

    std::string m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_input = INVALID_HANDLE_VALUE;
    JournalRecord m_last;  // the fields every record repeats
    std::uint64_t m_next = 0;  // the sequence number of the next record
};

// The newest record of the journal at `journalPath` whose checksum holds; nothing when there is
// none (the file cannot be read, or neither slot holds a whole record).
std::optional<JournalRecord> ReadNewestJournalRecord(const std::string& journalPath);

// True when the journal's first slot begins a record, whole or not. The Start record lies there
// before the input changes: a journal without it was being created when the Cut ended.
bool JournalHoldsARecord(const std::string& journalPath);

// The checksum the records carry, exposed for the tests that damage one.
std::uint64_t JournalChecksum(std::uint64_t previous, const void* bytes, std::size_t count);
