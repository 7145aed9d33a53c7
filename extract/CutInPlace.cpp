// The Cut's second half: collapsing the range, or moving the tail down in place, and putting
// the input back or completing the move after a failure.
#include "CutInPlace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "ByteCopy.h"
#include "CutJournal.h"
#include "Files.h"
#include "FileRanges.h"
#include "Resource.h"

namespace {

// A failed operation: the message that tells it, and what the outcome carries.
struct Failure {
    UINT messageId = IDS_INPUT_FILE_FAILED;
    MessageKind kind = MessageKind::Failure;
    ExtractFile file = ExtractFile::Input;
    int error = 0;
    bool notOnDisk = false;  // a flush failed and the bytes written since the last good one could
                             // not be written and flushed again: nothing more is written
    bool journal = false;    // the journal could not be written before a stretch
    std::vector<std::string> values{};  // the message's values
};

// True when a new file can be made in the folder that holds `path`.
bool FolderIsWritable(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

Failure InputFailure(int error) { return Failure{IDS_INPUT_FILE_FAILED, MessageKind::Failure, ExtractFile::Input, error}; }

// A copy within the input, or from the output into it, that stopped: which file failed.
Failure CopyFailure(const CopyResult& copy, bool sourceIsOutput) {
    if (copy.failed == CopySide::Memory) return Failure{IDS_NOT_ENOUGH_MEMORY, MessageKind::Failure, ExtractFile::None, copy.error};
    if (copy.failed == CopySide::Source && sourceIsOutput) {
        return Failure{IDS_OUTPUT_FILE_FAILED, MessageKind::Failure, ExtractFile::Output, copy.error};
    }
    return InputFailure(copy.error);
}

std::string Number(LONGLONG value) { return std::to_string(value); }

// True when `count` bytes of `first` at `firstOffset` equal those of `second` at `secondOffset`.
bool SameBytes(HANDLE first, LONGLONG firstOffset, HANDLE second, LONGLONG secondOffset, LONGLONG count) {
    std::unique_ptr<char[]> a(new (std::nothrow) char[kCopyBufferSize]);
    std::unique_ptr<char[]> b(new (std::nothrow) char[kCopyBufferSize]);
    if (!a || !b) return false;
    for (LONGLONG done = 0; done < count;) {
        const LONGLONG piece = std::min(count - done, kCopyBufferSize);
        if (ReadFileAt(first, a.get(), piece, firstOffset + done) != piece ||
            ReadFileAt(second, b.get(), piece, secondOffset + done) != piece ||
            !std::equal(a.get(), a.get() + piece, b.get())) {
            return false;
        }
        done += piece;
    }
    return true;
}

// The least the move writes between two flushes of the input.
constexpr LONGLONG kFlushStretch = 16LL << 20;

LONGLONG& FlushStretch() {
    static LONGLONG stretch = kFlushStretch;
    return stretch;
}

// A copy into the input since its last good flush: made again from its source when a flush fails.
struct PendingCopy {
    HANDLE source;
    LONGLONG from;
    LONGLONG to;
    LONGLONG count;
};

// A restore that moves this many pieces back is left for last: with a range of a few bytes,
// each piece can only be that long.
constexpr LONGLONG kMostRestorePieces = 1LL << 20;

class CutMover {
public:
    CutMover(const CutRequest& cut, IExtractReporter& reporter)
        : m_cut(cut),
          m_reporter(reporter),
          m_progress(cut.progress ? *cut.progress : NoProgress()),
          m_tail(cut.fileSize - cut.start - cut.length) {
        m_state.done = cut.length;  // the copy is done
        m_state.total = cut.length + m_tail;
    }

    ExtractOutcome Run() {
        const ExtractOutcome outcome = m_cut.resume ? Resume() : Cut();
        if (!m_journal.IsOpen()) return outcome;
        // A completion that stopped keeps the journal as it stands: run again, it goes on.
        if (m_cut.resume && outcome.result == ExtractResult::Interrupted) return outcome;
        // The journal goes once the input is cut or put back. Put back, it first says so: a
        // deletion that a power loss undoes must not lead to the Cut being completed after all.
        switch (outcome.result) {
            case ExtractResult::Restored:
            case ExtractResult::Interrupted:
                m_journal.Mark(JournalStep::PutBack, m_cut.start + m_cut.length + m_tail);
                m_journal.Remove();
                break;
            case ExtractResult::Succeeded:
            case ExtractResult::Failed:     // before the input changed
            case ExtractResult::Cancelled:
                m_journal.Remove();
                break;
            default:  // the bytes in two parts, or the last flush failed: the journal completes it
                break;
        }
        return outcome;
    }

private:
    // Completes a Cut from its journal: the rest of the move, the truncation and the flush.
    ExtractOutcome Resume() {
        m_moved = m_cut.moved;
        m_movedOnDisk = m_moved;
        m_rangeTouched = m_cut.length;
        if (m_cut.journalFile) m_journal.Continue(std::move(*m_cut.journalFile), m_cut.input, *m_cut.journalRecord);
        m_honourStop = true;
        if (std::optional<Failure> failure = Complete()) return Recover(*failure);
        if (m_stopPending) {
            // What the stretch wrote goes to the disk; its record stays the newest.
            if (std::optional<Failure> failure = FlushWritten()) return Recover(*failure);
            ExtractOutcome outcome;
            outcome.result = ExtractResult::Interrupted;
            return outcome;
        }
        return Succeeded();
    }

    // The journal's failure from errno: 119 when the disk is full, else 179. The input stands as
    // at its last good flush, with no stretch begun: nothing more is written (notOnDisk).
    Failure JournalFailure() const {
        const int error = errno;
        Failure failure{IDS_JOURNAL_FAILED, MessageKind::Failure, ExtractFile::None, error};
        if (error == ENOSPC || error == EDQUOT) failure = Failure{IDS_NO_ROOM_FOR_TAIL, MessageKind::Failure, ExtractFile::Input, error};
        if (!m_journal.Distrusted().empty()) {
            failure = Failure{IDS_CUT_JOURNAL_NAME_TAKEN, MessageKind::RefusedEntry, ExtractFile::None, 0};
            failure.values = {m_cut.inputPath, CutJournalPath(m_cut.inputPath), m_journal.Distrusted()};
        }
        failure.notOnDisk = true;
        failure.journal = true;
        return failure;
    }

    bool CreateJournal() {
        const LONGLONG sizeBefore = m_cut.start + m_cut.length + m_tail;
        return m_journal.Create(m_cut.inputPath, m_cut.input, m_cut.start, m_cut.length, sizeBefore,
                                std::min(Stretch(), m_tail));
    }

    ExtractOutcome Cut() {
        // Before the input's first byte changes, the range must be on the disk in the output.
        Enter(ExtractPhase::Flushing);
        if (!FlushFileData(m_cut.output) || (m_cut.outputIsNew && !FlushFolderOf(m_cut.outputPath.c_str()))) {
            return Fail(Failure{IDS_OUTPUT_FILE_FAILED, MessageKind::Failure, ExtractFile::Output, errno});
        }
        if (m_progress.StopRequested()) return Cancelled();
        if (std::optional<ExtractOutcome> collapsed = TryCollapse()) return *collapsed;

        if (m_tail > 0) {
            Enter(ExtractPhase::Reserving);
            const int error = ReserveFileRange(m_cut.input, m_cut.start, m_tail);
            if (error == ENOSPC || error == EDQUOT) {
                return Fail(Failure{IDS_NO_ROOM_FOR_TAIL, MessageKind::Failure, ExtractFile::Input, error});
            }
            // Where nothing can be reserved (EOPNOTSUPP), the move goes on without: a failure
            // is then restored or completed like any other.
            if (error != 0 && error != EOPNOTSUPP) return Fail(InputFailure(error));
            if (m_progress.StopRequested()) return Cancelled();
        }
        if (NeedsJournal(m_tail) && !CreateJournal()) return Fail(JournalFailure());
        m_honourStop = true;
        if (std::optional<Failure> failure = Complete()) return Recover(*failure);
        if (m_stopPending) return Stopped();
        return Succeeded();
    }

    void Enter(ExtractPhase phase) {
        m_state.phase = phase;
        m_progress.Update(m_state);
    }

    // A stop seen before the input's first byte changed.
    ExtractOutcome Cancelled() {
        m_state.stop = ExtractStop::Stopping;
        m_progress.Update(m_state);
        return ReportCancelled(m_reporter, m_cut.outputPath);
    }

    // A stop seen while the tail moved: back or on, whichever writes fewer bytes.
    ExtractOutcome Stopped() {
        m_stopPending = false;
        m_honourStop = false;
        const LONGLONG writeBack = std::max<LONGLONG>(0, m_moved - m_cut.length) + m_rangeTouched;
        if (writeBack < m_tail - m_moved) {
            m_state.stop = ExtractStop::Undoing;
            if (std::optional<Failure> failure = Restore()) return Recover(*failure);
            m_reporter.Report(ExtractMessage{IDS_CANCELLED_INPUT_RESTORED, {m_cut.outputPath}, MessageKind::Warning});
            ExtractOutcome outcome;
            outcome.result = ExtractResult::Interrupted;
            return outcome;
        }
        m_state.stop = ExtractStop::Finishing;
        Enter(ExtractPhase::Moving);
        if (std::optional<Failure> failure = Complete()) return Recover(*failure);
        return Succeeded();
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

    // A failure before the input changed.
    ExtractOutcome Fail(const Failure& failure) {
        Show(failure);
        return Outcome(ExtractResult::Failed, failure);
    }

    ExtractOutcome Succeeded() const {
        ExtractOutcome outcome;
        outcome.result = ExtractResult::Succeeded;
        return outcome;
    }

    // The bytes moved between two flushes of the input, forward or back: the range's length, at
    // least FlushStretch().
    LONGLONG Stretch() const { return m_cut.stretch > 0 ? m_cut.stretch : std::max(m_cut.length, FlushStretch()); }

    // A move of `count` bytes of tail needs the journal when a stretch writes over its own
    // bytes; never without the input's path.
    bool NeedsJournal(LONGLONG count) const {
        return !m_cut.inputPath.empty() && m_cut.length < Stretch() && count > m_cut.length;
    }

    // Writes a stretch into the journal before it moves, creating the journal first when the
    // tail grew since the Cut began and now needs one.
    std::optional<Failure> Journal(JournalStep step, LONGLONG from, LONGLONG to, LONGLONG count, LONGLONG movedAfter) {
        if (!m_journal.IsOpen()) {
            if (!NeedsJournal(count)) return std::nullopt;
            if (!CreateJournal()) return JournalFailure();
        }
        if (!m_journal.Record(step, from, to, count, movedAfter, m_cut.start + m_cut.length + m_tail)) {
            return JournalFailure();
        }
        return std::nullopt;
    }

    // Moves the tail's bytes from the current count on up to `until` down to their place.
    //
    // Once more than the range's length has moved, each piece writes over the old place of tail
    // bytes whose new copy was written one range length before. The input is flushed after
    // every stretch of the range's length (at least FlushStretch()), so that for a range of that
    // size or more, a byte is only written over when its copy at the other place is on the
    // disk: a power loss finds every byte of the tail at its old or its new place. A move that
    // goes on after a stop or a failure flushes first what was written before it.
    std::optional<Failure> MoveForward(LONGLONG until) {
        const LONGLONG start = m_cut.start;
        const LONGLONG length = m_cut.length;
        const LONGLONG stretch = Stretch();
        m_state.total = length + m_tail;  // also after a restore that stopped halfway
        Enter(ExtractPhase::Moving);
        if (std::optional<Failure> failure = FlushWritten()) return failure;
        while (m_moved < until) {
            const LONGLONG piece = std::min(until - m_moved, stretch);
            if (std::optional<Failure> failure =
                    Journal(JournalStep::Forward, start + length + m_moved, start + m_moved, piece, m_moved + piece)) {
                return failure;
            }
            m_unflushed = true;
            const CopyResult copy = CopyBytes(m_cut.input, start + length + m_moved, m_cut.input, start + m_moved,
                                              piece, true, [this](LONGLONG done) { return AfterPiece(done); });
            Written(m_cut.input, start + length + m_moved, start + m_moved, copy.done);
            m_moved += copy.done;
            // A piece that failed may have changed bytes beyond the count it reported, within the
            // range's place; the restore writes all of them again.
            const LONGLONG reached = copy.failed == CopySide::None ? m_moved : m_moved + kKernelCopyPiece;
            m_rangeTouched = std::max(m_rangeTouched, std::min(length, reached));
            if (copy.failed != CopySide::None) return CopyFailure(copy, false);
            if (copy.stopped) return std::nullopt;
            if (m_moved < until) {
                if (std::optional<Failure> failure = FlushInput()) return failure;
            }
            if (!AfterPiece(0)) return std::nullopt;
        }
        return std::nullopt;
    }

    // Tells the progress of the move, `done` bytes into the current piece; false when a stop is
    // to be honoured now (then m_stopPending is set).
    bool AfterPiece(LONGLONG done) {
        m_state.done = m_cut.length + m_moved + done;
        m_progress.Update(m_state);
        if (!m_honourStop || !m_progress.StopRequested()) return true;
        m_stopPending = true;
        m_honourStop = false;
        return false;
    }

    // The general way from where the move stands: the rest of the tail, a flush, the size read
    // again (appended bytes move too), the truncation and a last flush.
    std::optional<Failure> Complete() {
        const LONGLONG start = m_cut.start;
        const LONGLONG length = m_cut.length;
        for (;;) {
            if (std::optional<Failure> failure = MoveForward(m_tail)) return failure;
            if (m_stopPending) return std::nullopt;
            Enter(ExtractPhase::Truncating);
            if (std::optional<Failure> failure = FlushInput()) return failure;
            LONGLONG size = 0;
            if (!GetFileSizeEx(m_cut.input, &size)) return InputFailure(errno);
            if (size == start + length + m_tail) break;
            if (size < start + m_tail) return InputFailure(0);  // another program cut into the moved bytes
            if (size < start + length + m_tail) break;  // shortened by another program; what is moved stays
            // Another program appended bytes: they belong to the tail.
            const LONGLONG moreTail = size - start - length;
            const int error = ReserveFileRange(m_cut.input, start + m_tail, moreTail - m_tail);
            if (error != 0 && error != EOPNOTSUPP) return InputFailure(error);
            m_tail = moreTail;
            m_state.total = length + m_tail;
        }
        // The journal says that the whole tail stands at its new place, with the digest of
        // its last stretch there, before the file gets shorter.
        if (m_journal.IsOpen() && !m_journal.Mark(JournalStep::Moved, start + length + m_tail)) return JournalFailure();
        if (!TruncateFile(m_cut.input, start + m_tail)) return InputFailure(errno);
        m_shortened = true;
        if (!FlushFileData(m_cut.input)) return InputFailure(errno);
        return std::nullopt;
    }

    // Puts the input back as it was: the tail's bytes that the move wrote over go back from
    // their copies at the start address, then the range from the output.
    //
    // The same rule as for the move forward: what the move wrote last goes to the disk first,
    // the pieces go back in flushed stretches of the range's length (at least FlushStretch()),
    // and the range is written back over the start only once the tail's bytes it covers stand
    // on the disk at their old place.
    std::optional<Failure> Restore() {
        const LONGLONG start = m_cut.start;
        const LONGLONG length = m_cut.length;
        m_state.phase = ExtractPhase::Restoring;
        m_state.done = 0;
        m_state.total = std::max<LONGLONG>(0, m_moved - length) + m_rangeTouched;
        m_progress.Update(m_state);
        if (std::optional<Failure> failure = FlushWritten()) return failure;
        // With more than the range's length moved, the bytes from start + d on are the tail's
        // from d - length on: the same state with the count less the length. The count is
        // lowered as pieces go back, so that it describes the input at every moment.
        LONGLONG moved = std::max<LONGLONG>(0, m_moved - length);
        const LONGLONG largestPiece = std::min(length, kKernelCopyPiece);
        const LONGLONG stretch = Stretch();
        while (moved > 0) {
            const LONGLONG stretchEnd = std::max<LONGLONG>(0, moved - stretch);
            if (m_journal.IsOpen()) {
                if (std::optional<Failure> failure = Journal(JournalStep::Back, start + stretchEnd,
                                                             start + length + stretchEnd, moved - stretchEnd, stretchEnd)) {
                    return failure;
                }
            }
            while (moved > stretchEnd) {
                // Each piece goes up by the range's length and is no longer than it, so it never
                // writes over its own source; the pieces go from the highest down.
                const LONGLONG piece = std::min(moved - stretchEnd, largestPiece);
                const LONGLONG from = moved - piece;
                m_unflushed = true;
                const CopyResult copy = CopyBytes(m_cut.input, start + from, m_cut.input, start + length + from, piece);
                Written(m_cut.input, start + from, start + length + from, copy.done);
                if (!copy.Ok()) return CopyFailure(copy, false);
                moved = from;
                m_moved = moved;
                m_state.done += piece;
                m_progress.Update(m_state);
            }
            if (std::optional<Failure> failure = FlushInput()) return failure;
        }
        m_moved = 0;  // the whole tail stands where it was; only the range's place differs
        if (m_journal.IsOpen() && !m_journal.Mark(JournalStep::Start, start + length + m_tail, m_rangeTouched)) {
            return JournalFailure();
        }
        m_unflushed = true;
        const CopyResult range = CopyBytes(m_cut.output, 0, m_cut.input, start, m_rangeTouched);
        Written(m_cut.output, 0, start, range.done);
        if (!range.Ok()) return CopyFailure(range, true);
        if (std::optional<Failure> failure = FlushInput()) return failure;
        m_state.done = m_state.total;
        m_progress.Update(m_state);
        m_rangeTouched = 0;
        return std::nullopt;
    }

    bool RestoreIsShort() const {
        const LONGLONG overwritten = std::max<LONGLONG>(0, m_moved - m_cut.length);
        const LONGLONG piece = std::min(m_cut.length, kKernelCopyPiece);
        return overwritten / piece <= kMostRestorePieces;
    }

    // After a failure once the input had started changing: back to how it was, or on to the end.
    ExtractOutcome Recover(const Failure& failure) {
        m_honourStop = false;  // a stop asked for now changes nothing: the recovery runs to its end
        if (m_shortened) return NotFlushed(failure);  // complete, only the last flush failed
        // Without the journal no stretch may begin; the input stands as at its last flush.
        if (failure.journal && m_moved == 0 && m_rangeTouched == 0) return Fail(failure);
        if (failure.notOnDisk) return KeptElsewhere(failure, failure);
        // Completing from the journal, the range is not at hand: only on.
        const bool canRestore = m_cut.output != INVALID_HANDLE_VALUE;
        const bool restoreFirst = canRestore && RestoreIsShort();
        Failure last = failure;  // what stopped the last attempt to move back or on
        for (int attempt = 0; attempt < 2; ++attempt) {
            if ((attempt == 0) == restoreFirst) {
                if (!canRestore) continue;
                const std::optional<Failure> restoreFailure = Restore();
                if (!restoreFailure) {
                    Show(failure);
                    m_reporter.Report(ExtractMessage{IDS_INPUT_RESTORED, {m_cut.outputPath}, MessageKind::Failure});
                    return Outcome(ExtractResult::Restored, failure);
                }
                last = *restoreFailure;
            } else {
                const std::optional<Failure> completeFailure = Complete();
                if (!completeFailure) return Succeeded();
                if (m_shortened) return NotFlushed(*completeFailure);
                last = *completeFailure;
            }
            if (last.notOnDisk) break;  // nothing more is written
        }
        return KeptElsewhere(failure, last);
    }

    // The Cut is complete, but the input's last flush, after its truncation or collapse, failed:
    // 170 says so, with that flush's reason. The range must not be cut again.
    ExtractOutcome NotFlushed(const Failure& failure) {
        m_reporter.Report(ExtractMessage{IDS_CUT_NOT_FLUSHED, {m_cut.outputPath}, MessageKind::Failure, failure.error,
                                         failure.file});
        return Outcome(ExtractResult::CutNotFlushed, failure);
    }

    // Neither back nor on: `failure`, then where every byte is. After a flush that failed for
    // good, that is where the bytes stood at the last good flush: the copies made since then
    // only wrote over bytes that have a copy at their other place (see WrittenAgain).
    ExtractOutcome KeptElsewhere(const Failure& failure, const Failure& last) {
        if (last.notOnDisk && m_redoable) m_moved = m_movedOnDisk;
        Show(failure);
        ShowWhereTheBytesAre(last);
        return Outcome(ExtractResult::KeptElsewhere, failure);
    }

    // Notes a copy into the input made since its last good flush. A copy that writes over the
    // source of one of them, its own included, leaves nothing to make them again from.
    void Written(HANDLE source, LONGLONG from, LONGLONG to, LONGLONG count) {
        if (count <= 0) return;
        const auto overlaps = [](LONGLONG a, LONGLONG aCount, LONGLONG b, LONGLONG bCount) {
            return a < b + bCount && b < a + aCount;
        };
        m_written.push_back(PendingCopy{source, from, to, count});
        for (const PendingCopy& earlier : m_written) {
            if (earlier.source == m_cut.input && overlaps(to, count, earlier.from, earlier.count)) m_redoable = false;
        }
    }

    // Makes the copies since the last good flush again, in their order, from their sources.
    bool WrittenAgain() {
        for (const PendingCopy& copy : m_written) {
            if (!CopyBytes(copy.source, copy.from, m_cut.input, copy.to, copy.count).Ok()) return false;
        }
        return true;
    }

    void Flushed() {
        m_written.clear();
        m_redoable = true;
        m_unflushed = false;
        m_movedOnDisk = m_moved;
    }

    // Flushes the input. After a failed fdatasync the kernel may have marked the pages it could
    // not write as clean, and reports the error only once: a second flush can succeed without
    // writing them. So the copies made since the last good flush are made again from their
    // sources, which are on the disk, and flushed once more; then the bytes are on the disk, and
    // the failure is told as any other. When that fails too, or the sources are gone, the
    // failure says that nothing more may be written (notOnDisk).
    std::optional<Failure> FlushInput() {
        if (FlushFileData(m_cut.input)) {
            Flushed();
            return std::nullopt;
        }
        Failure failure = InputFailure(errno);
        if (m_redoable && WrittenAgain() && FlushFileData(m_cut.input)) {
            Flushed();
        } else {
            failure.notOnDisk = true;
        }
        return failure;
    }

    // Flushes what a move that stopped or failed wrote, before anything writes over it.
    std::optional<Failure> FlushWritten() { return m_unflushed ? FlushInput() : std::nullopt; }

    // The message carries `last`, the failure that ended the last attempt.
    void ShowWhereTheBytesAre(const Failure& last) {
        const LONGLONG start = m_cut.start;
        const LONGLONG length = m_cut.length;
        UINT id = IDS_TAIL_IN_TWO_PARTS;
        std::vector<std::string> values;
        if (m_moved == 0) {
            id = IDS_RANGE_PLACE_CHANGED;
            values = {Number(start), Number(start + length - 1), m_cut.outputPath};
        } else if (m_moved == m_tail) {
            id = IDS_INPUT_NOT_SHORTENED;
            values = {Number(start), Number(start + m_tail - 1), Number(length), Number(start + m_tail), m_cut.outputPath};
        } else {
            values = {Number(m_tail), Number(m_moved), Number(start), Number(start + m_moved - 1),
                      Number(m_tail - m_moved), Number(start + length + m_moved), Number(start + length + m_tail - 1),
                      m_cut.outputPath};
        }
        m_reporter.Report(ExtractMessage{id, values, MessageKind::Failure, last.error, last.file});
    }

    // FALLOC_FL_COLLAPSE_RANGE for a range whose length is a multiple of the block size. Yields
    // nothing when the general way has to run, with the input as it was.
    std::optional<ExtractOutcome> TryCollapse() {
        const LONGLONG start = m_cut.start;
        const LONGLONG length = m_cut.length;
        const LONGLONG block = FileSystemBlockSize(m_cut.input);
        if (block <= 0 || length % block != 0) return std::nullopt;
        // An unaligned start: the tail's first bytes fill the rest of the start's block first.
        const LONGLONG fixUp = start % block == 0 ? 0 : block - start % block;
        // The call needs bytes behind the collapsed part.
        if (m_tail <= fixUp) return std::nullopt;
        Enter(ExtractPhase::Moving);
        if (fixUp > 0) {
            if (std::optional<Failure> failure = MoveForward(fixUp)) return Recover(*failure);
            if (std::optional<Failure> failure = FlushInput()) return Recover(*failure);
        }
        LONGLONG sizeBefore = 0;
        if (!GetFileSizeEx(m_cut.input, &sizeBefore)) return Recover(InputFailure(errno));
        const int error = CollapseFileRange(m_cut.input, start + fixUp, length);
        if (error == 0) {
            m_state.done = m_state.total;
            Enter(ExtractPhase::Truncating);
            m_moved = m_tail;
            m_shortened = true;
            if (!FlushFileData(m_cut.input)) return NotFlushed(InputFailure(errno));
            return Succeeded();
        }
        if (error == EINVAL || error == EOPNOTSUPP) {
            // Refused, nothing moved: the fix-up goes back and the general way runs.
            if (fixUp > 0) {
                if (std::optional<Failure> failure = Restore()) return Recover(*failure);
            }
            return std::nullopt;
        }
        // Any other error: the file system may have stopped halfway (xfs shifts extent by
        // extent). A shorter file means the shift was done.
        LONGLONG sizeAfter = 0;
        const bool sized = GetFileSizeEx(m_cut.input, &sizeAfter) != FALSE;
        if (sized && sizeAfter == sizeBefore - length) {
            m_moved = m_tail;
            m_shortened = true;
            if (!FlushFileData(m_cut.input)) return NotFlushed(InputFailure(errno));
            return Succeeded();
        }
        // The collapsed part is freed before anything shifts: if it still holds the range,
        // nothing moved and the input stands as after the fix-up.
        if (sized && sizeAfter == sizeBefore &&
            SameBytes(m_cut.input, start + fixUp, m_cut.output, fixUp, length - fixUp)) {
            return Recover(InputFailure(error));
        }
        const Failure failure = InputFailure(error);
        Show(failure);
        m_reporter.Report(ExtractMessage{IDS_SHIFT_STOPPED, {Number(start + fixUp), Number(length), m_cut.outputPath},
                                         MessageKind::Failure});
        return Outcome(ExtractResult::KeptElsewhere, failure);
    }

    const CutRequest& m_cut;
    IExtractReporter& m_reporter;
    IExtractProgress& m_progress;
    ExtractProgressState m_state;
    bool m_honourStop = false;    // a stop asked for now ends the move (undone or completed)
    bool m_stopPending = false;   // a stop was seen during the move and is yet to be handled
    LONGLONG m_tail;              // bytes behind the range, appended bytes included once seen
    LONGLONG m_moved = 0;         // the tail's first bytes that stand at the start address
    LONGLONG m_rangeTouched = 0;  // the range's place may differ from the range up to here
    bool m_shortened = false;     // the input has its new size
    bool m_unflushed = false;     // the input was written since its last good flush
    std::vector<PendingCopy> m_written;  // the copies into the input since then
    bool m_redoable = true;       // their sources are as they were when they were made
    LONGLONG m_movedOnDisk = 0;   // the count at the last good flush
    CutJournal m_journal;         // open while a Cut of a short range moves
};

}  // namespace

ExtractOutcome ReportCancelled(IExtractReporter& reporter, const std::string& outputPath) {
    reporter.Report(ExtractMessage{IDS_CANCELLED_INPUT_UNCHANGED, {outputPath}, MessageKind::Warning});
    ExtractOutcome outcome;
    outcome.result = ExtractResult::Cancelled;
    return outcome;
}

bool CutNeedsJournal(LONGLONG length, LONGLONG tail) {
    return length < FlushStretch() && tail > length;
}

std::optional<ExtractMessage> CutJournalRefusal(const std::string& inputPath, LONGLONG length, LONGLONG tail,
                                                const CutJournalCheck& journal) {
    if (!CutNeedsJournal(length, tail)) return std::nullopt;
    if (journal.finding == JournalFinding::Untrusted && !journal.messages.empty()) {
        return ExtractMessage{IDS_CUT_JOURNAL_NAME_TAKEN, journal.messages.front().values, MessageKind::RefusedEntry};
    }
    if (!FolderIsWritable(inputPath)) {
        return ExtractMessage{IDS_CUT_NEEDS_JOURNAL, {inputPath, CutJournalPath(inputPath)}, MessageKind::RefusedEntry};
    }
    return std::nullopt;
}

LONGLONG SetCutFlushStretch(LONGLONG bytes) { return std::exchange(FlushStretch(), bytes); }

ExtractOutcome CutRangeOutOfInput(const CutRequest& cut, IExtractReporter& reporter) {
    return CutMover(cut, reporter).Run();
}
