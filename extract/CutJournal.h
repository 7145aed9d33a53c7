// The journal of a Cut whose range is shorter than the stretch the tail moves in between two
// flushes. Such a stretch writes over bytes whose new copies it writes itself: a power loss in
// it could keep one and lose the other. So the bytes a stretch will change are first written to
// the journal and flushed; after a power loss, the newest record tells how far the Cut got and
// holds the bytes of the stretch it was in.
//
// The journal lies beside the input, in its folder (the same file system: as durable as the
// input), named after it: "in.bin" has "in.bin.kelto-journal". It holds two slots of one size,
// the file exactly two slots long, so that each slot is found from the file's size alone and a
// torn header of one never hides the other. Records alternate between the slots, each with a
// sequence number, what tells the input from any other file under its inode number (the birth
// time and the inode generation where the file system keeps them), its size before the Cut, the
// range, the stretch, what the record's stretch moves, and the bytes of every file-system block
// the stretch writes and reads as they were before it (a block torn by a power loss is written
// again whole from there; so too the blocks the range changes when it goes back, and the block
// the truncation writes), a digest of the last finished stretch at its new place (bytes only
// this Cut placed there), and a checksum over the record. The newest record whose checksum
// holds wins: a record torn by a power loss leaves the one before it, whose stretch had not
// started the next one yet.
//
// A journal is Kelto's own, or it is not read: it is created exclusively, without following a
// link, with mode 0600 (it holds the input's bytes); a file found at its name is believed only
// when it is a regular file with one link, owned by the effective user, by root or by the
// input's owner, that neither its group nor others may write (JournalFile). Every field of a
// record is bounded before anything is allocated for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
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
    Moved = 5,     // the whole tail stands at its new place: only the truncation is left
    // An Insert's records. `length` is the piece's, `sizeBefore` the input's size before the
    // Insert, `movedAfter` the count of the tail's last bytes that stand `length` bytes higher
    // once the record's stretch is done; the other bytes of the tail stand where they were.
    InsertStart = 6,  // nothing moved yet; the file may already have grown by `length`
    InsertUp = 7,     // a stretch of the move up: `count` bytes from `from` to `to` = from + length
    InsertDown = 8,   // a stretch of the put-back: `count` bytes from `from` down to `to` = from - length
    InsertEdge = 9,   // the whole tail moved up; the piece is written into the block at `to`, whose
                      // `count` bytes the image keeps (from = to)
    InsertRange = 10, // FALLOC_FL_INSERT_RANGE is called: `digest` is that of the tail's first
                      // block at the start address, `lastDigest` of its last one, at the old place
    InsertCut = 11,   // the tail is back where it was; the file is cut to `sizeBefore`, whose last
                      // block the image keeps (from = to, `count` bytes up to the old end)
};
// A long piece's InsertDown to an address within a block keeps that one block: the bytes before
// it there are nowhere else.

// True for the steps of an Insert's journal.
bool IsInsertStep(JournalStep step);

// True when an Insert's stretches keep their bytes in the journal: a piece shorter than the
// stretch and two blocks, so that a stretch writes over its own bytes or over those of the
// blocks it shares with them.
bool InsertKeepsImages(LONGLONG length, LONGLONG stretch, LONGLONG block);

// The size of one slot of an Insert's journal.
LONGLONG InsertJournalSlotSize(LONGLONG length, LONGLONG stretch, LONGLONG block);
// A Start or Moved record with a `count` holds an image too (from = to, see CutJournal::Mark):
// the Start one of the blocks that the range's `count` bytes written back from `to` change, the
// Moved one of the `count` bytes from `to` up to the new end, in its block.

// What tells one file from another that got its inode number after it was deleted: the inode,
// and where the file system keeps them, the birth time and the inode generation.
struct FileIdentity {
    std::uint64_t inode = 0;
    bool hasBirthTime = false;
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;
    bool hasGeneration = false;
    std::uint32_t generation = 0;

    // The same file: the same inode, and the same birth time and generation where the journal
    // has them (a file that lacks one the journal has is another file).
    bool Names(const FileIdentity& file) const;
};

// The identity of an open file; only the inode when fstat fails.
FileIdentity IdentityOf(HANDLE file);

// The journal layouts: the first one kept only the stretch's bytes and the inode; it is still
// read, by the same rules of trust, and an interrupted Cut of it completed in its own layout.
enum class JournalLayout { First = 1, Blocks = 2 };

struct JournalRecord {
    JournalLayout layout = JournalLayout::Blocks;
    std::uint64_t sequence = 0;
    JournalStep step = JournalStep::Start;
    FileIdentity identity;
    LONGLONG sizeBefore = 0;  // the input's size before the Cut (bytes appended since included)
    LONGLONG start = 0;
    LONGLONG length = 0;
    LONGLONG stretch = 0;     // the largest count of a record
    LONGLONG block = 1;       // the unit the image is rounded to (1 in the first layout)
    LONGLONG from = 0;        // Forward, Back: where the stretch's bytes stood
    LONGLONG to = 0;          // where they go
    LONGLONG count = 0;
    LONGLONG movedAfter = 0;  // the tail's first bytes at the start address once the stretch is
                              // done (the forward count), 0 for Start
    // Forward, Back: the input's bytes from `imageFrom` on, before the stretch: every block that
    // the stretch reads or writes (the first layout: only the `count` bytes from `from`).
    LONGLONG imageFrom = 0;
    std::vector<unsigned char> image;
    // The bytes of the last finished stretch at its new place, as a checksum; count 0: none yet.
    LONGLONG digestFrom = 0;
    LONGLONG digestCount = 0;
    std::uint64_t digest = 0;
    std::uint64_t lastDigest = 0;  // InsertRange: the tail's last block, `digestCount` bytes

    // The stretch's own bytes, `count` of them from `from`, within the image.
    const unsigned char* Source() const { return image.data() + (from - imageFrom); }
    // The part of the input that the stretch writes: `to` to `to + count`, widened to whole
    // blocks within the image.
    LONGLONG WrittenFrom() const;
    LONGLONG WrittenEnd() const;
    // The image as the stretch leaves it: its bytes written over the written part.
    std::vector<unsigned char> ImageAfter() const;
};

// Where the file at a journal's name stands, as the rules of trust see it.
enum class JournalTrust {
    Missing,    // nothing has the name, or it cannot be asked about (`error`)
    Trusted,    // Kelto's own: opened, and read and written through `file` only
    Untrusted,  // something else (a link, a FIFO, another user's file, ...): never opened, read,
                // followed, written or removed; `reason` says what it is
    Failed,     // it could not be opened: `error`
};

// The file at a journal's name, opened by the rules of trust. Closed when it ends.
class JournalFile {
public:
    JournalFile() = default;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;
    JournalFile(JournalFile&& other) noexcept;
    JournalFile& operator=(JournalFile&& other) noexcept;
    ~JournalFile();

    // Opens the journal at `path` (read and write with `forWriting`) when it is Kelto's own: a
    // regular file with one link, owned by the effective user, root or `inputOwner`, that
    // neither group nor others may write. The name is looked at with lstat first, so that a
    // FIFO or a device is never opened; the descriptor is then opened without following a link
    // or blocking, and checked with fstat to be that same file.
    static JournalFile Open(const std::string& path, uid_t inputOwner, bool forWriting);

    // The rules of trust, for a descriptor: empty when they hold, else what the file is.
    static std::string Distrust(HANDLE file, uid_t inputOwner);

    JournalTrust trust = JournalTrust::Missing;
    std::string path;
    std::string reason;  // Untrusted: what the file is ("a symbolic link", ...)
    int error = 0;       // Failed: errno
    HANDLE file = INVALID_HANDLE_VALUE;

    // Removes the journal, only while its name still gives this file (lstat: the same device
    // and inode), closes it and flushes its folder. False with errno set.
    bool Remove();
};

// What the slots of an open journal hold.
struct JournalContents {
    std::optional<JournalRecord> newest;  // the newest record whose checksum holds
    // No slot holds anything but zeros: the journal was being created when its Cut ended,
    // before the input changed.
    bool blank = false;
};

// Reads the slots of the open journal. Every field is bounded before anything is allocated for
// it: a slot whose record claims more than the file holds, a stretch longer than a Cut would
// take, or a move that does not agree with its range is no record.
JournalContents ReadJournal(HANDLE journal);

// The same over any reader of a journal's bytes (`count` bytes at `offset` into `buffer`: the
// count read, or -1 when they cannot be read), for a journal of `fileSize` bytes.
using JournalReader = std::function<LONGLONG(void* buffer, LONGLONG count, LONGLONG offset)>;
JournalContents ReadJournalFrom(const JournalReader& read, LONGLONG fileSize);

// A record as it lies in its slot (header and image), and where that slot lies in a journal of
// `fileSize` bytes: for tests that forge or damage one.
std::vector<unsigned char> EncodeJournalRecord(const JournalRecord& record);
LONGLONG JournalSlotOffset(const JournalRecord& record, LONGLONG fileSize);

// Writes the journal of one Cut. Every write and flush passes the file layer's fault seam.
class CutJournal {
public:
    CutJournal() = default;
    CutJournal(const CutJournal&) = delete;
    CutJournal& operator=(const CutJournal&) = delete;
    ~CutJournal();

    bool IsOpen() const { return m_file.file != INVALID_HANDLE_VALUE; }

    // Creates the journal beside the input, exclusively, without following a link, mode 0600
    // (an existing one is an error, EEXIST), checks it at once by the rules of trust (EPERM,
    // with the reason in `Distrusted()`, when the file system makes it anyone's), with room for
    // records of up to `stretch` bytes, reserved, writes the Start record, flushes it and the
    // folder. False with errno set; nothing is left behind.
    bool Create(const std::string& inputPath, HANDLE input, LONGLONG start, LONGLONG length, LONGLONG sizeBefore,
                LONGLONG stretch, JournalLayout layout = JournalLayout::Blocks,
                JournalStep first = JournalStep::Start);

    // The same for an Insert of `length` bytes at `start` into an input of `sizeBefore` bytes:
    // its first record is InsertStart.
    bool CreateForInsert(const std::string& inputPath, HANDLE input, LONGLONG start, LONGLONG length,
                         LONGLONG sizeBefore, LONGLONG stretch);

    // Writes an Insert's record: `record` gives the step, from, to, count, movedAfter (and for
    // InsertRange the digests); the image, when the step keeps one, is read from the input, the
    // digest of the last stretch at its new place added, and the record flushed.
    bool RecordInsert(JournalRecord record);

    // The block unit of the journal's images.
    LONGLONG Block() const { return m_last.block; }

    // Goes on writing records after `newest`, through the journal file that it was read from
    // (which this takes over).
    void Continue(JournalFile&& journal, HANDLE input, const JournalRecord& newest);

    // Reads what the stretch that moves `count` bytes from `from` to `to` reads and writes, and
    // writes it as the next record; flushes it. False with errno set (EFBIG when `count` is more
    // than the journal has room for).
    bool Record(JournalStep step, LONGLONG from, LONGLONG to, LONGLONG count, LONGLONG movedAfter,
                LONGLONG sizeBefore);

    // Writes a record without a stretch (Start, PutBack, Moved) and flushes it. A torn write can
    // garble a whole block, so two records keep the blocks a write without a stretch changes, as
    // they are: a Start with `rangeBack` > 0, before the range goes back over that many bytes from
    // the start address, those blocks (the bytes before the start and behind the range's place
    // are nowhere else); the Moved, the block that holds the new end, which the truncation writes
    // (its bytes before the end were moved there, their old place goes with the truncation).
    bool Mark(JournalStep step, LONGLONG sizeBefore, LONGLONG rangeBack = 0);

    // Closes and deletes the journal, then flushes its folder. False with errno set.
    bool Remove();

    // Why the journal just created was not trusted (Create failed with EPERM), else empty.
    const std::string& Distrusted() const { return m_distrusted; }

private:
    bool Write(JournalRecord& record);
    bool Digest(JournalRecord& record) const;
    bool ReadImage(JournalRecord& record) const;

    JournalFile m_file;
    HANDLE m_input = INVALID_HANDLE_VALUE;
    JournalRecord m_last;        // the fields every record repeats
    std::uint64_t m_next = 0;    // the sequence number of the next record
    LONGLONG m_slotSize = 0;     // the second slot's offset
    LONGLONG m_placedFrom = 0;   // the last stretch's new place, digested by the next record
    LONGLONG m_placedCount = 0;
    std::string m_distrusted;
};

// The largest stretch a journal's record may claim: the longest a Cut moves between two flushes
// with a journal (a range shorter than it).
constexpr LONGLONG kMostJournalStretch = 16LL << 20;

// The checksum the records carry, exposed for the tests that damage one.
std::uint64_t JournalChecksum(std::uint64_t previous, const void* bytes, std::size_t count);
