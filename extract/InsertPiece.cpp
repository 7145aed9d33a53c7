// The Insert: opening the gap with FALLOC_FL_INSERT_RANGE or moving the tail up in place, writing
// the piece, and putting the input back after a failure, a stop or a power loss.
#include "InsertPiece.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "CutJournal.h"
#include "Files.h"
#include "FileRanges.h"
#include "Messages.h"
#include "Paths.h"
#include "RangeRequest.h"
#include "Resource.h"

namespace {

constexpr LONGLONG kDefaultStretch = 16LL << 20;
constexpr LONGLONG kFallbackBlock = 4096;

LONGLONG& FlushStretch() {
    static LONGLONG stretch = kDefaultStretch;
    return stretch;
}

bool& InsertRangeAllowed() {
    static bool allowed = true;
    return allowed;
}

LONGLONG AlignDown(LONGLONG value, LONGLONG unit) { return value - value % unit; }
LONGLONG AlignUp(LONGLONG value, LONGLONG unit) { return AlignDown(value + unit - 1, unit); }

LONGLONG BlockOr4096(LONGLONG block) {
    return block >= 512 && (block & (block - 1)) == 0 && block <= (1LL << 20) ? block : kFallbackBlock;
}

// The stretch of one move between two flushes: a whole number of blocks, at least one.
LONGLONG StretchFor(LONGLONG block) { return std::max(block, AlignDown(FlushStretch(), block)); }

std::string Number(LONGLONG value) { return std::to_string(value); }

// True when a new file can be made in the folder that holds `path`.
bool FolderIsWritable(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A failed operation: the message that tells it and what the outcome carries.
struct Failure {
    UINT messageId = IDS_INPUT_FILE_FAILED;
    MessageKind kind = MessageKind::Failure;
    ExtractFile file = ExtractFile::Input;
    int error = 0;
    bool notOnDisk = false;  // a flush failed for good: nothing more is written
    std::vector<std::string> values{};
};

Failure InputFailure(int error) { return Failure{IDS_INPUT_FILE_FAILED, MessageKind::Failure, ExtractFile::Input, error}; }

// A digest of `count` bytes of `file` at `offset`; nothing when they cannot be read whole.
std::optional<std::uint64_t> DigestAt(HANDLE file, LONGLONG offset, LONGLONG count) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    if (ReadFileAt(file, bytes.data(), count, offset) != count) return std::nullopt;
    return JournalChecksum(0, bytes.data(), bytes.size());
}

}  // namespace

TailPlace FindInsertedTail(HANDLE input, LONGLONG start, LONGLONG length, LONGLONG sizeBefore, std::uint64_t first,
                           std::uint64_t last, LONGLONG edge) {
    LONGLONG size = 0;
    if (!GetFileSizeEx(input, &size)) return TailPlace::Lost;
    const auto holds = [&](LONGLONG at, std::uint64_t digest) {
        const std::optional<std::uint64_t> found = DigestAt(input, at, edge);
        return found && *found == digest;
    };
    if (size == sizeBefore && holds(start, first) && holds(sizeBefore - edge, last)) return TailPlace::Unmoved;
    if (size != sizeBefore + length) return TailPlace::Lost;
    if (!holds(sizeBefore + length - edge, last)) {
        // Grown, nothing shifted: the new bytes are at the end.
        if (holds(start, first) && holds(sizeBefore - edge, last) && TruncateFile(input, sizeBefore) &&
            FlushFileData(input)) {
            return TailPlace::Closed;
        }
        return TailPlace::Lost;
    }
    // The whole tail shifted: the gap is at the start address.
    if (holds(start + length, first)) {
        if (CollapseFileRange(input, start, length) == 0 && holds(start, first) && holds(sizeBefore - edge, last) &&
            FlushFileData(input)) {
            return TailPlace::Closed;
        }
        return TailPlace::Lost;
    }
    // The moved part of the tail ends the file; the gap, a hole at a block boundary from the start
    // address on, lies where the unmoved part ends.
    const LONGLONG block = FileSystemBlockSize(input);
    if (block <= 0) return TailPlace::Lost;
    for (LONGLONG at = start; at <= sizeBefore;) {
        const LONGLONG hole = lseek(input, at, SEEK_HOLE);
        if (hole < 0 || hole > sizeBefore) return TailPlace::Lost;
        const LONGLONG gap = AlignUp(hole, block);
        const LONGLONG data = lseek(input, gap, SEEK_DATA);
        if (data >= 0 && data < gap + length) {
            at = std::max(data, at + block);
            continue;
        }
        if (gap > sizeBefore || CollapseFileRange(input, gap, length) != 0) return TailPlace::Lost;
        if (holds(start, first) && holds(sizeBefore - edge, last) && FlushFileData(input)) return TailPlace::Closed;
        return TailPlace::Lost;
    }
    return TailPlace::Lost;
}

namespace {

class InsertMover {
public:
    InsertMover(HANDLE input, std::string inputPath, HANDLE piece, std::string piecePath, LONGLONG start,
                LONGLONG length, LONGLONG fileSize, IExtractProgress* progress, IExtractReporter& reporter)
        : m_input(input),
          m_inputPath(std::move(inputPath)),
          m_piece(piece),
          m_piecePath(std::move(piecePath)),
          m_start(start),
          m_length(length),
          m_size(fileSize),
          m_tail(fileSize - start),
          m_reporter(reporter),
          m_progress(progress ? *progress : NoProgress()) {
        m_block = BlockOr4096(FileSystemBlockSize(input));
        m_stretch = StretchFor(m_block);
        m_state.insert = true;
        m_state.total = m_tail + m_length;
    }

    ExtractOutcome Run() {
        const ExtractOutcome outcome = Insert();
        // Bytes left apart keep the journal: --recover puts the input back from it.
        if (m_journal.IsOpen() && outcome.result != ExtractResult::KeptElsewhere) m_journal.Remove();
        return outcome;
    }

    // Puts back an Insert that a power loss or a crash interrupted, from its journal: the
    // tail's last `moved` bytes stand `length` higher, the rest where they were.
    ExtractOutcome PutBackFrom(JournalFile&& journal, const JournalRecord& newest, LONGLONG moved) {
        m_stretch = newest.stretch;
        m_block = newest.block;
        m_journal.Continue(std::move(journal), m_input, newest);
        m_moved = moved;
        m_grown = true;
        m_state.stop = ExtractStop::Undoing;
        if (std::optional<Failure> failure = PutBack()) {
            Show(*failure);
            ShowWhereTheBytesAre(*failure);
            return Outcome(ExtractResult::KeptElsewhere, *failure);
        }
        m_journal.Remove();
        ExtractOutcome outcome;
        outcome.result = ExtractResult::Succeeded;
        return outcome;
    }

private:
    ExtractOutcome Insert() {
        // The piece as it is now: another program may have written it since it was measured.
        LONGLONG pieceSize = 0;
        if (!GetFileSizeEx(m_piece, &pieceSize)) return Fail(Failure{IDS_OPEN_OUTPUT_FAILED, MessageKind::Failure, ExtractFile::Output, errno});
        if (pieceSize != m_length) return Fail(PieceChanged(pieceSize));

        Enter(ExtractPhase::Reserving);
        if (!m_inputPath.empty() &&
            !m_journal.CreateForInsert(m_inputPath, m_input, m_start, m_length, m_size, m_stretch)) {
            return Fail(JournalFailure());
        }
        if (m_progress.StopRequested()) return Cancelled();
        if (std::optional<ExtractOutcome> opened = TryInsertRange()) return *opened;

        // The blocks the Insert adds, before the input changes.
        const int reserved = ReserveFileRange(m_input, m_size, m_length);
        if (reserved == ENOSPC || reserved == EDQUOT) {
            return Fail(Failure{IDS_NO_SPACE_ON_TARGET, MessageKind::Failure, ExtractFile::Input, reserved});
        }
        if (reserved == EFBIG) return Refuse(InputFailure(EFBIG));
        if (reserved != 0 && reserved != EOPNOTSUPP) return Fail(InputFailure(reserved));
        if (m_progress.StopRequested()) return Cancelled();

        m_honourStop = true;
        m_grown = true;  // from here on the input may differ from how it was
        if (!TruncateFile(m_input, m_size + m_length)) {
            const int error = errno;
            return Recover(error == EFBIG ? InputFailure(EFBIG) : InputFailure(error));
        }
        if (std::optional<Failure> failure = Flush()) return Recover(*failure);
        if (std::optional<Failure> failure = Complete()) return Recover(*failure);
        if (m_stopPending) return Stopped();
        return Succeeded();
    }

    // The rest of the move up from where it stands, then the piece, then the last flush.
    std::optional<Failure> Complete() {
        if (std::optional<Failure> failure = MoveUp()) return failure;
        if (m_stopPending) return std::nullopt;
        return WritePiece();
    }

    void Enter(ExtractPhase phase) {
        m_state.phase = phase;
        m_progress.Update(m_state);
    }

    bool Buffer(LONGLONG count) {
        if (static_cast<LONGLONG>(m_buffer.size()) >= count) return true;
        try {
            m_buffer.resize(static_cast<std::size_t>(count));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Tells the progress; false when a stop is to be honoured now (then m_stopPending is set).
    bool AfterPiece() {
        m_state.done = m_moved + m_pieceDone;
        m_progress.Update(m_state);
        if (!m_honourStop || !m_progress.StopRequested()) return true;
        m_stopPending = true;
        m_honourStop = false;
        return false;
    }

    // Writes `count` bytes of the buffer at `to` and flushes them; a flush that fails has them
    // written again from the buffer and flushed once more (see CutInPlace.h for why).
    std::optional<Failure> WriteAndFlush(const unsigned char* bytes, LONGLONG count, LONGLONG to) {
        if (WriteFileAt(m_input, bytes, count, to) != count) return InputFailure(errno);
        if (FlushFileData(m_input)) return std::nullopt;
        Failure failure = InputFailure(errno);
        if (WriteFileAt(m_input, bytes, count, to) != count || !FlushFileData(m_input)) failure.notOnDisk = true;
        return failure;
    }

    std::optional<Failure> Flush() {
        if (FlushFileData(m_input)) return std::nullopt;
        return InputFailure(errno);
    }

    // One stretch up or down: `count` bytes from `from` to `to`, recorded first.
    std::optional<Failure> Stretch(JournalStep step, LONGLONG from, LONGLONG to, LONGLONG count, LONGLONG movedAfter) {
        if (!Buffer(count)) return Failure{IDS_NOT_ENOUGH_MEMORY, MessageKind::Failure, ExtractFile::None, ENOMEM};
        if (m_journal.IsOpen()) {
            JournalRecord record;
            record.step = step;
            record.from = from;
            record.to = to;
            record.count = count;
            record.movedAfter = movedAfter;
            if (!m_journal.RecordInsert(record)) return JournalFailure(true);
        }
        const LONGLONG read = ReadFileAt(m_input, m_buffer.data(), count, from);
        if (read != count) return InputFailure(read < 0 ? errno : EIO);
        return WriteAndFlush(m_buffer.data(), count, to);
    }

    // Moves the tail's bytes up from its end down, stretch by stretch; every stretch but the
    // lowest begins at a block boundary.
    std::optional<Failure> MoveUp() {
        Enter(ExtractPhase::MovingUp);
        while (m_moved < m_tail) {
            const LONGLONG high = m_start + m_tail - m_moved;
            const LONGLONG low = std::max(m_start, std::min(high - 1, AlignUp(high - m_stretch, m_block)));
            const LONGLONG count = high - low;
            if (std::optional<Failure> failure = Stretch(JournalStep::InsertUp, low, low + m_length, count, m_moved + count)) {
                // Written but not flushed for good: the file reads as moved (the journal keeps it).
                if (failure->notOnDisk) m_moved += count;
                return failure;
            }
            m_moved += count;
            if (!AfterPiece()) return std::nullopt;
        }
        return std::nullopt;
    }

    // Moves the tail's moved bytes down again from the lowest up, then shortens the file.
    std::optional<Failure> PutBack() {
        m_state.phase = ExtractPhase::Restoring;
        m_state.done = 0;
        m_state.total = m_moved;
        m_progress.Update(m_state);
        m_pieceDone = 0;
        while (m_moved > 0) {
            const LONGLONG to = m_start + m_tail - m_moved;
            LONGLONG end = std::min(m_start + m_tail, AlignDown(to + m_stretch, m_block));
            if (end <= to) end = std::min(m_start + m_tail, to + m_stretch);
            const LONGLONG count = end - to;
            if (std::optional<Failure> failure =
                    Stretch(JournalStep::InsertDown, to + m_length, to, count, m_moved - count)) {
                if (failure->notOnDisk) m_moved -= count;
                return failure;
            }
            m_moved -= count;
            m_state.done += count;
            m_progress.Update(m_state);
        }
        if (m_grown) {
            // The truncation writes the block that holds the old end: the journal keeps it.
            if (m_size % m_block != 0 && m_journal.IsOpen()) {
                JournalRecord record;
                record.step = JournalStep::InsertCut;
                record.from = AlignDown(m_size, m_block);
                record.to = record.from;
                record.count = m_size - record.from;
                if (!m_journal.RecordInsert(record)) return JournalFailure(true);
            }
            if (!TruncateFile(m_input, m_size)) return InputFailure(errno);
            if (std::optional<Failure> failure = Flush()) return failure;
            m_grown = false;
        }
        return std::nullopt;
    }

    // The piece's bytes [from, end) of the input's addresses, read from the piece and written.
    std::optional<Failure> WritePieceBytes(LONGLONG from, LONGLONG end, bool flush) {
        for (LONGLONG at = from; at < end;) {
            const LONGLONG count = std::min(end - at, m_stretch);
            if (!Buffer(count)) return Failure{IDS_NOT_ENOUGH_MEMORY, MessageKind::Failure, ExtractFile::None, ENOMEM};
            const LONGLONG read = ReadFileAt(m_piece, m_buffer.data(), count, at - m_start);
            if (read < 0) return Failure{IDS_OUTPUT_FILE_FAILED, MessageKind::Failure, ExtractFile::Output, errno};
            if (read != count) return PieceChanged(at - m_start + read);
            if (WriteFileAt(m_input, m_buffer.data(), count, at) != count) return InputFailure(errno);
            at += count;
            m_pieceDone += count;
            if (!AfterPiece()) return std::nullopt;
        }
        if (flush && end > from) {
            if (!FlushFileData(m_input)) {
                Failure failure = InputFailure(errno);
                failure.notOnDisk = true;
                return failure;
            }
        }
        return std::nullopt;
    }

    // The piece into the gap: the blocks that lie wholly in it first, then each block it shares
    // with the bytes before or after it, kept in the journal before it is written.
    std::optional<Failure> WritePiece() {
        Enter(ExtractPhase::WritingPiece);
        const LONGLONG end = m_start + m_length;
        // The first record says that the whole tail stands at its new place: the piece then writes
        // over the old places of its first bytes. It keeps the block of the start address.
        if (!RecordEdge(AlignDown(m_start, m_block))) return JournalFailure(true);
        const LONGLONG innerFrom = AlignUp(m_start, m_block);
        const LONGLONG innerEnd = std::max(innerFrom, AlignDown(end, m_block));
        if (innerFrom < innerEnd && innerFrom >= m_start && innerEnd <= end) {
            if (std::optional<Failure> failure = WritePieceBytes(innerFrom, innerEnd, true)) return failure;
            if (m_stopPending) return std::nullopt;
        }
        std::vector<LONGLONG> edges;
        if (m_start % m_block != 0) edges.push_back(AlignDown(m_start, m_block));
        if (end % m_block != 0 && (edges.empty() || edges.back() != AlignDown(end, m_block))) {
            edges.push_back(AlignDown(end, m_block));
        }
        for (const LONGLONG edge : edges) {
            const LONGLONG from = std::max(m_start, edge);
            const LONGLONG to = std::min(end, edge + m_block);
            if (from >= to) continue;
            if (edge != AlignDown(m_start, m_block) && !RecordEdge(edge)) return JournalFailure(true);
            if (std::optional<Failure> failure = WritePieceBytes(from, to, true)) return failure;
            if (m_stopPending) return std::nullopt;
        }
        // The piece must still be the one measured.
        LONGLONG pieceSize = 0;
        if (!GetFileSizeEx(m_piece, &pieceSize)) return Failure{IDS_OUTPUT_FILE_FAILED, MessageKind::Failure, ExtractFile::Output, errno};
        if (pieceSize != m_length) return PieceChanged(pieceSize);
        m_complete = true;
        return std::nullopt;
    }

    // Keeps the block at `edge` in the journal before the piece writes into it.
    bool RecordEdge(LONGLONG edge) {
        if (!m_journal.IsOpen()) return true;
        JournalRecord record;
        record.step = JournalStep::InsertEdge;
        record.from = edge;
        record.to = edge;
        record.count = std::min(m_block, m_size + m_length - edge);
        record.movedAfter = m_tail;
        return m_journal.RecordInsert(record);
    }

    Failure PieceChanged(LONGLONG nowSize) const {
        Failure failure{IDS_PIECE_CHANGED, MessageKind::Failure, ExtractFile::Output, 0};
        failure.values = {m_piecePath, GroupedDecimal(static_cast<ULONGLONG>(m_length)),
                          GroupedDecimal(static_cast<ULONGLONG>(std::max<LONGLONG>(0, nowSize)))};
        return failure;
    }

    // The journal's failure from errno (109 when the disk is full, 238 when its name is taken
    // or the file system makes it anyone's, else 179). `during`: the Insert had begun, and the
    // input stands as at its last good flush.
    Failure JournalFailure(bool during = false) const {
        const int error = errno;
        Failure failure{IDS_JOURNAL_FAILED, MessageKind::Failure, ExtractFile::None, error};
        if (error == ENOSPC || error == EDQUOT) failure = Failure{IDS_NO_SPACE_ON_TARGET, MessageKind::Failure, ExtractFile::Input, error};
        if (!m_journal.Distrusted().empty() || (!during && error == EEXIST)) {
            failure = Failure{IDS_INSERT_NEEDS_JOURNAL, MessageKind::RefusedEntry, ExtractFile::None, 0};
            const std::string why = m_journal.Distrusted().empty() ? "that name is taken" : m_journal.Distrusted();
            failure.values = {m_inputPath, CutJournalPath(m_inputPath), "that name is taken by a file that is not Kelto's own (" + why + ")"};
        } else if (!during && (error == EACCES || error == EROFS)) {
            failure = Failure{IDS_INSERT_NEEDS_JOURNAL, MessageKind::RefusedEntry, ExtractFile::None, 0};
            failure.values = {m_inputPath, CutJournalPath(m_inputPath), "that folder is not writable"};
        }
        return failure;
    }

    ExtractOutcome Outcome(ExtractResult result, const Failure& failure) const {
        ExtractOutcome outcome;
        outcome.result = result;
        outcome.systemError = failure.error;
        outcome.failedFile = failure.file;
        return outcome;
    }

    void Show(const Failure& failure) {
        m_reporter.Report(ExtractMessage{failure.messageId, failure.values, failure.kind, failure.error, failure.file});
    }

    ExtractOutcome Fail(const Failure& failure) {
        Show(failure);
        return Outcome(failure.kind == MessageKind::RefusedEntry ? ExtractResult::Refused : ExtractResult::Failed, failure);
    }

    ExtractOutcome Refuse(const Failure& failure) {
        Show(failure);
        return Outcome(ExtractResult::Refused, failure);
    }

    ExtractOutcome Succeeded() const {
        ExtractOutcome outcome;
        outcome.result = ExtractResult::Succeeded;
        return outcome;
    }

    ExtractOutcome Cancelled() {
        m_state.stop = ExtractStop::Stopping;
        m_progress.Update(m_state);
        m_reporter.Report(ExtractMessage{IDS_INSERT_UNDONE, {m_piecePath}, MessageKind::Warning});
        ExtractOutcome outcome;
        outcome.result = ExtractResult::Cancelled;
        return outcome;
    }

    // A stop seen while the tail moved or the piece was written: back or on, whichever writes
    // fewer bytes.
    ExtractOutcome Stopped() {
        m_stopPending = false;
        m_honourStop = false;
        const LONGLONG back = m_moved;
        const LONGLONG on = (m_tail - m_moved) + (m_length - m_pieceDone);
        if (back < on) {
            m_state.stop = ExtractStop::Undoing;
            if (std::optional<Failure> failure = PutBack()) return Recover(*failure);
            m_reporter.Report(ExtractMessage{IDS_INSERT_UNDONE, {m_piecePath}, MessageKind::Warning});
            ExtractOutcome outcome;
            outcome.result = ExtractResult::Interrupted;
            return outcome;
        }
        m_state.stop = ExtractStop::Finishing;
        m_pieceDone = 0;
        if (std::optional<Failure> failure = Complete()) return Recover(*failure);
        return Succeeded();
    }

    // After a failure once the input had started changing: back to how it was, or on to the end,
    // whichever writes fewer bytes first.
    ExtractOutcome Recover(const Failure& failure) {
        m_honourStop = false;
        m_stopPending = false;
        if (m_complete) return NotFlushed(failure);
        if (failure.notOnDisk) {
            Show(failure);
            ShowWhereTheBytesAre(failure);
            return Outcome(ExtractResult::KeptElsewhere, failure);
        }
        // A piece that changed cannot be completed: only back.
        const bool canComplete = failure.messageId != IDS_PIECE_CHANGED && failure.file != ExtractFile::Output;
        const bool backFirst = !canComplete || m_moved <= (m_tail - m_moved) + m_length;
        Failure last = failure;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if ((attempt == 0) == backFirst) {
                const std::optional<Failure> backFailure = PutBack();
                if (!backFailure) {
                    Show(failure);
                    m_reporter.Report(ExtractMessage{IDS_INSERT_UNDONE, {m_piecePath}, MessageKind::Failure});
                    return Outcome(ExtractResult::Restored, failure);
                }
                last = *backFailure;
            } else {
                if (!canComplete) continue;
                m_pieceDone = 0;
                const std::optional<Failure> completeFailure = Complete();
                if (!completeFailure) return Succeeded();
                if (m_complete) return NotFlushed(*completeFailure);
                last = *completeFailure;
            }
            if (last.notOnDisk) break;
        }
        Show(failure);
        ShowWhereTheBytesAre(last);
        return Outcome(ExtractResult::KeptElsewhere, failure);
    }

    ExtractOutcome NotFlushed(const Failure& failure) {
        m_reporter.Report(ExtractMessage{IDS_INSERT_NOT_FLUSHED, {m_piecePath}, MessageKind::Failure, failure.error,
                                         failure.file});
        return Outcome(ExtractResult::CutNotFlushed, failure);
    }

    void ShowWhereTheBytesAre(const Failure& last) {
        const LONGLONG still = m_tail - m_moved;
        m_reporter.Report(ExtractMessage{IDS_INSERT_BYTES_APART,
                                         {Number(m_start), Number(m_tail), Number(still), Number(m_start + still - 1),
                                          Number(m_moved), Number(m_length), Number(m_start + still + m_length),
                                          Number(m_start + m_tail + m_length - 1), m_piecePath},
                                         MessageKind::Failure, last.error, last.file});
    }

    // FALLOC_FL_INSERT_RANGE on ext4 and xfs for a block-aligned start and length before the
    // end. Yields nothing when the general way has to run, with the input as it was.
    std::optional<ExtractOutcome> TryInsertRange() {
        if (!InsertRangeAllowed() || m_tail <= 0 || !IsOnInsertRangeFileSystem(m_input)) return std::nullopt;
        const LONGLONG block = FileSystemBlockSize(m_input);
        if (block <= 0 || m_start % block != 0 || m_length % block != 0) return std::nullopt;
        // Only a free-space check comes before the call: the gap's blocks are the piece's.
        if (!HasEnoughFreeSpace(m_inputPath.empty() ? std::string(".") : PathGetLandingPlace(m_inputPath),
                                static_cast<ULONGLONG>(m_length))) {
            return Fail(Failure{IDS_NO_SPACE_ON_TARGET, MessageKind::Failure, ExtractFile::Input, ENOSPC});
        }
        // What tells where the tail stands after an error: its first and last blocks.
        const LONGLONG edge = std::min(block, m_tail);
        const std::optional<std::uint64_t> first = DigestAt(m_input, m_start, edge);
        const std::optional<std::uint64_t> last = DigestAt(m_input, m_size - edge, edge);
        if (!first || !last) return Fail(InputFailure(errno != 0 ? errno : EIO));
        if (m_journal.IsOpen()) {
            JournalRecord record;
            record.step = JournalStep::InsertRange;
            record.digestFrom = m_start;
            record.digestCount = edge;
            record.digest = *first;
            record.lastDigest = *last;
            if (!m_journal.RecordInsert(record)) return Fail(JournalFailure());
        }
        Enter(ExtractPhase::OpeningGap);
        const int error = InsertFileRange(m_input, m_start, m_length);
        if (error == 0) {
            m_grown = true;
            m_moved = m_tail;
            m_state.done = m_tail;
            m_honourStop = true;
            if (std::optional<Failure> failure = Flush()) return Recover(*failure);
            if (std::optional<Failure> failure = WritePiece()) return Recover(*failure);
            if (m_stopPending) return Stopped();
            if (!FlushFileData(m_input)) return NotFlushed(InputFailure(errno));
            return Succeeded();
        }
        if (error == EINVAL || error == EOPNOTSUPP) return std::nullopt;
        if (error == EFBIG) return Refuse(InputFailure(EFBIG));
        // Any other error: the size says nothing. The tail is looked for by its digests.
        const Failure failure = InputFailure(error);
        switch (FindInsertedTail(m_input, m_start, m_length, m_size, *first, *last, edge)) {
            case TailPlace::Unmoved:
                return Fail(failure);
            case TailPlace::Closed:
                Show(failure);
                m_reporter.Report(ExtractMessage{IDS_INSERT_UNDONE, {m_piecePath}, MessageKind::Failure});
                return Outcome(ExtractResult::Restored, failure);
            case TailPlace::Lost:
                break;
        }
        Show(failure);
        m_reporter.Report(ExtractMessage{IDS_INSERT_GAP_STOPPED, {Number(m_start), Number(m_length), m_piecePath},
                                         MessageKind::Failure});
        return Outcome(ExtractResult::KeptElsewhere, failure);
    }

    HANDLE m_input;
    std::string m_inputPath;
    HANDLE m_piece;
    std::string m_piecePath;
    LONGLONG m_start;
    LONGLONG m_length;
    LONGLONG m_size;   // the input's size before the Insert
    LONGLONG m_tail;   // the bytes from the start address on
    IExtractReporter& m_reporter;
    IExtractProgress& m_progress;
    ExtractProgressState m_state;
    LONGLONG m_block = kFallbackBlock;
    LONGLONG m_stretch = kDefaultStretch;
    std::vector<unsigned char> m_buffer;
    LONGLONG m_moved = 0;      // the tail's last bytes that stand `length` higher, flushed
    LONGLONG m_pieceDone = 0;  // the piece's bytes written since the move up ended
    bool m_grown = false;      // the input may be longer than it was
    bool m_complete = false;   // the piece is in: only the last flush is left
    bool m_honourStop = false;
    bool m_stopPending = false;
    CutJournal m_journal;
};

}  // namespace

bool InsertNeedsJournalImages(LONGLONG length, LONGLONG tail, LONGLONG block) {
    const LONGLONG unit = BlockOr4096(block);
    return tail > 0 && InsertKeepsImages(length, StretchFor(unit), unit);
}

LONGLONG InsertJournalBytes(LONGLONG length, LONGLONG tail, LONGLONG block) {
    const LONGLONG unit = BlockOr4096(block);
    static_cast<void>(tail);
    return 2 * InsertJournalSlotSize(length, StretchFor(unit), unit);
}

std::optional<ExtractMessage> InsertJournalRefusal(const std::string& inputPath, const CutJournalCheck& journal) {
    if (journal.finding == JournalFinding::Untrusted && !journal.messages.empty()) {
        const std::vector<std::string>& told = journal.messages.front().values;
        const std::string reason = told.size() > 2 ? told[2] : std::string("not a regular file");
        return ExtractMessage{IDS_INSERT_NEEDS_JOURNAL,
                              {inputPath, CutJournalPath(inputPath),
                               "that name is taken by a file that is not Kelto's own (" + reason + ")"},
                              MessageKind::RefusedEntry};
    }
    if (!FolderIsWritable(inputPath)) {
        return ExtractMessage{IDS_INSERT_NEEDS_JOURNAL,
                              {inputPath, CutJournalPath(inputPath), "that folder is not writable"},
                              MessageKind::RefusedEntry};
    }
    return std::nullopt;
}

ExtractOutcome InsertPieceIntoInput(const InsertRequest& insert, IExtractReporter& reporter) {
    return InsertMover(insert.input, insert.inputPath, insert.piece, insert.piecePath, insert.start, insert.length,
                       insert.fileSize, insert.progress, reporter)
        .Run();
}

ExtractOutcome PutInterruptedInsertBack(HANDLE input, const std::string& inputPath, JournalFile&& journal,
                                        const JournalRecord& newest, LONGLONG moved, IExtractProgress& progress,
                                        IExtractReporter& reporter) {
    InsertMover mover(input, inputPath, INVALID_HANDLE_VALUE, "its own file", newest.start, newest.length,
                      newest.sizeBefore, &progress, reporter);
    return mover.PutBackFrom(std::move(journal), newest, moved);
}

LONGLONG SetInsertFlushStretch(LONGLONG bytes) { return std::exchange(FlushStretch(), bytes); }

bool SetInsertRangeAllowed(bool allowed) { return std::exchange(InsertRangeAllowed(), allowed); }
