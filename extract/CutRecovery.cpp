// Completing an interrupted Cut from its journal, and looking at a journal without acting on it.
#include "CutRecovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "CutInPlace.h"
#include "CutJournal.h"
#include "Extract.h"
#include "Files.h"
#include "FileRanges.h"
#include "InsertPiece.h"
#include "Resource.h"

namespace {

// Keeps the messages of the Cut it is passed to, so that the recovery can hand them back in its
// result instead of showing them itself.
class Collector : public IExtractReporter {
public:
    void Report(const ExtractMessage& message) override { messages.push_back(message); }
    std::vector<ExtractMessage> messages;
};

ExtractMessage MismatchMessage(const std::string& path) {
    return ExtractMessage{IDS_JOURNAL_MISMATCH, {path, CutJournalPath(path)}, MessageKind::Failure};
}

ExtractMessage UntrustedMessage(const std::string& path, const std::string& reason) {
    return ExtractMessage{IDS_JOURNAL_UNTRUSTED, {path, CutJournalPath(path), reason}, MessageKind::Warning};
}

CutRecovery Result(CutRecoveryResult result, std::vector<ExtractMessage> messages = {}) {
    CutRecovery recovery;
    recovery.result = result;
    recovery.messages = std::move(messages);
    return recovery;
}

CutRecovery InputFailed(UINT id, int error) {
    return Result(CutRecoveryResult::Failed, {ExtractMessage{id, {}, MessageKind::Failure, error, ExtractFile::Input}});
}

// What the newest record says of the file as it is now.
struct Verdict {
    enum Kind { Finished, Complete, Mismatch } kind = Mismatch;
    LONGLONG moved = 0;   // Complete: the tail's first bytes at the start address once redone
    bool redo = false;    // Complete: the record's stretch is written again first
};

// True when the input holds `count` bytes of `bytes` at `offset`.
bool InputHolds(HANDLE input, LONGLONG offset, const unsigned char* bytes, LONGLONG count) {
    std::vector<unsigned char> held(static_cast<std::size_t>(count));
    return ReadFileAt(input, held.data(), count, offset) == count && std::equal(held.begin(), held.end(), bytes);
}

// The bytes of the image that the record's stretch does not write are still in the input.
bool UnwrittenImageHolds(HANDLE input, const JournalRecord& record) {
    const LONGLONG imageEnd = record.imageFrom + static_cast<LONGLONG>(record.image.size());
    const LONGLONG writtenFrom = std::max(record.imageFrom, record.WrittenFrom());
    const LONGLONG writtenEnd = std::min(imageEnd, std::max(writtenFrom, record.WrittenEnd()));
    const unsigned char* image = record.image.data();
    return InputHolds(input, record.imageFrom, image, writtenFrom - record.imageFrom) &&
           InputHolds(input, writtenEnd, image + (writtenEnd - record.imageFrom), imageEnd - writtenEnd);
}

// The last finished stretch is at its new place: the digest of its bytes there, read from the
// input, or from the image where the record's own stretch may have written over them.
bool DigestHolds(HANDLE input, const JournalRecord& record) {
    if (record.digestCount == 0) return true;
    std::vector<unsigned char> placed(static_cast<std::size_t>(record.digestCount));
    if (ReadFileAt(input, placed.data(), record.digestCount, record.digestFrom) != record.digestCount) return false;
    if (!record.image.empty()) {
        const LONGLONG from = std::max(record.digestFrom, record.WrittenFrom());
        const LONGLONG end = std::min(record.digestFrom + record.digestCount, record.WrittenEnd());
        for (LONGLONG at = from; at < end; ++at) {
            placed[static_cast<std::size_t>(at - record.digestFrom)] =
                record.image[static_cast<std::size_t>(at - record.imageFrom)];
        }
    }
    return JournalChecksum(0, placed.data(), placed.size()) == record.digest;
}

LONGLONG AlignDownTo(LONGLONG value, LONGLONG unit) { return value - value % unit; }

// What an Insert's newest record says of the file as it is now: Finished (nothing to undo),
// Complete (to be put back: `moved` bytes up once the record's blocks are written again as they
// were, when `redo`), or Mismatch. An InsertRange record with the file grown puts back by closing
// the gap (`closeGap`).
struct InsertVerdict {
    Verdict::Kind kind = Verdict::Mismatch;
    LONGLONG moved = 0;
    bool redo = false;
    bool closeGap = false;
};

InsertVerdict JudgeInsert(HANDLE input, const JournalRecord& record) {
    InsertVerdict verdict;
    LONGLONG size = 0;
    if (!record.identity.Names(IdentityOf(input)) || !GetFileSizeEx(input, &size)) return verdict;
    const LONGLONG before = record.sizeBefore;
    const bool grown = size == before + record.length;
    const bool images = !record.image.empty();
    switch (record.step) {
        case JournalStep::InsertStart:
            if (size == before) verdict.kind = Verdict::Finished;
            if (grown) verdict.kind = Verdict::Complete;
            break;
        case JournalStep::InsertRange: {
            const LONGLONG edge = record.digestCount;
            std::vector<unsigned char> bytes(static_cast<std::size_t>(edge));
            const auto holds = [&](LONGLONG at, std::uint64_t digest) {
                return ReadFileAt(input, bytes.data(), edge, at) == edge &&
                       JournalChecksum(0, bytes.data(), bytes.size()) == digest;
            };
            if (size == before && holds(record.start, record.digest) && holds(before - edge, record.lastDigest)) {
                verdict.kind = Verdict::Finished;
            } else if (grown) {
                verdict.kind = Verdict::Complete;
                verdict.closeGap = true;
            }
            break;
        }
        case JournalStep::InsertCut:
            // Cut already or not: the block that holds the old end is written again, the file cut.
            if ((grown || size == before) && DigestHolds(input, record)) {
                verdict.kind = Verdict::Complete;
                verdict.redo = true;
            }
            break;
        case JournalStep::InsertUp:
        case JournalStep::InsertDown:
        case JournalStep::InsertEdge:
            // The last stretch of a put-back that was cut back to the old size: done.
            if (record.step == JournalStep::InsertDown && record.movedAfter == 0 && size == before &&
                (!images || InputHolds(input, record.to, record.Source(), record.count))) {
                verdict.kind = Verdict::Finished;
                break;
            }
            if (!grown || !DigestHolds(input, record) || (images && !UnwrittenImageHolds(input, record))) break;
            verdict.kind = Verdict::Complete;
            verdict.redo = images;
            verdict.moved = record.step == JournalStep::InsertUp     ? record.movedAfter - record.count
                            : record.step == JournalStep::InsertDown ? record.movedAfter + record.count
                                                                     : record.movedAfter;
            // A long piece's stretch up keeps no image: a torn write garbles whole blocks of its
            // new place, and the block it shares with the last stretch's bytes there. The old
            // places from the end of the stretch's source up to the block of its new place, which
            // it does not reach, still hold their bytes: they count as not moved, the bytes from
            // that block on as moved (their new places lie above anything the stretch wrote).
            if (record.step == JournalStep::InsertUp && !images) {
                verdict.moved = std::max<LONGLONG>(0, before - AlignDownTo(record.to, record.block));
            }
            break;
        default:
            break;
    }
    return verdict;
}

Verdict Judge(HANDLE input, const JournalRecord& record) {
    Verdict verdict;
    if (IsInsertStep(record.step)) {
        const InsertVerdict insert = JudgeInsert(input, record);
        verdict.kind = insert.kind;
        verdict.moved = insert.moved;
        verdict.redo = insert.redo;
        return verdict;
    }
    LONGLONG size = 0;
    if (!record.identity.Names(IdentityOf(input)) || !GetFileSizeEx(input, &size)) return verdict;
    const LONGLONG tail = record.sizeBefore - record.start - record.length;
    const bool cut = size == record.sizeBefore - record.length;
    const bool whole = size == record.sizeBefore;
    switch (record.step) {
        case JournalStep::PutBack:
            if (whole) verdict.kind = Verdict::Finished;
            break;
        case JournalStep::Moved:
            // Cut already, with the block that holds the new end as the record keeps it: done.
            // Else that block is written again and the file cut.
            if ((cut || whole) && DigestHolds(input, record)) {
                const bool endHolds = record.image.empty() ||
                                      InputHolds(input, record.imageFrom, record.image.data(),
                                                 static_cast<LONGLONG>(record.image.size()));
                verdict.kind = cut && endHolds ? Verdict::Finished : Verdict::Complete;
                verdict.moved = tail;
                verdict.redo = !record.image.empty();
            }
            break;
        case JournalStep::Start:
            // A Start with an image came before the range went back: its blocks are written again
            // as they were, and the move begins anew over the range's place.
            if (whole && DigestHolds(input, record) && (record.image.empty() || UnwrittenImageHolds(input, record))) {
                verdict.kind = Verdict::Complete;
                verdict.redo = !record.image.empty();
            }
            break;
        case JournalStep::InsertStart:
        case JournalStep::InsertUp:
        case JournalStep::InsertDown:
        case JournalStep::InsertEdge:
        case JournalStep::InsertRange:
        case JournalStep::InsertCut:
            break;  // judged above
        case JournalStep::Forward:
        case JournalStep::Back:
            // The first layout truncated after its last stretch without a further record.
            if (cut && record.layout == JournalLayout::First && record.step == JournalStep::Forward &&
                record.movedAfter == tail && InputHolds(input, record.to, record.Source(), record.count)) {
                verdict.kind = Verdict::Finished;
                break;
            }
            if (whole && DigestHolds(input, record) && UnwrittenImageHolds(input, record)) {
                verdict.kind = Verdict::Complete;
                verdict.moved = record.movedAfter;
                verdict.redo = true;
            }
            break;
    }
    return verdict;
}

// The owner of the file at `path`, or nothing when it cannot be asked about.
std::optional<uid_t> OwnerOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_uid;
}

// Puts back the interrupted Insert that `record`, the journal's newest, tells of.
CutRecovery PutBack(HANDLE input, const std::string& path, JournalFile&& journal, const JournalRecord& record,
                    IExtractProgress& progress) {
    const InsertVerdict verdict = JudgeInsert(input, record);
    const ExtractMessage done{IDS_INTERRUPTED_INSERT_PUT_BACK, {path, CutJournalPath(path)}, MessageKind::Success};
    if (verdict.closeGap) {
        if (FindInsertedTail(input, record.start, record.length, record.sizeBefore, record.digest, record.lastDigest,
                             record.digestCount) == TailPlace::Lost) {
            return Result(CutRecoveryResult::Failed,
                          {ExtractMessage{IDS_INSERT_GAP_STOPPED,
                                          {std::to_string(record.start), std::to_string(record.length), "its own file"},
                                          MessageKind::Failure}});
        }
        journal.Remove();
        return Result(CutRecoveryResult::Completed, {done});
    }
    if (verdict.redo) {
        // The blocks the record's stretch wrote, whole, as they were before it.
        const LONGLONG from = record.WrittenFrom();
        const LONGLONG count = record.WrittenEnd() - from;
        if (WriteFileAt(input, record.image.data() + (from - record.imageFrom), count, from) != count ||
            !FlushFileData(input)) {
            return InputFailed(IDS_INPUT_FILE_FAILED, errno);
        }
    }
    Collector collector;
    const ExtractOutcome outcome =
        PutInterruptedInsertBack(input, path, std::move(journal), record, verdict.moved, progress, collector);
    CutRecovery recovery;
    recovery.messages = std::move(collector.messages);
    if (outcome.Succeeded()) {
        recovery.result = CutRecoveryResult::Completed;
        recovery.messages.push_back(done);
    } else {
        recovery.result = CutRecoveryResult::Failed;
    }
    return recovery;
}

}  // namespace

ExtractMessage CompleteInterruptedCutQuestion(const std::string& path) {
    return ExtractMessage{IDS_COMPLETE_INTERRUPTED_CUT, {path, CutJournalPath(path)}, MessageKind::Question};
}

ExtractMessage InterruptedJournalQuestion(const std::string& path, const CutJournalCheck& check) {
    if (!check.insert) return CompleteInterruptedCutQuestion(path);
    return ExtractMessage{IDS_PUT_BACK_INTERRUPTED_INSERT, {path, CutJournalPath(path)}, MessageKind::Question};
}

ExtractMessage RecoverFirstMessage(const std::string& path, const CutJournalCheck& check) {
    return ExtractMessage{static_cast<UINT>(check.insert ? IDS_RECOVER_INSERT_FIRST : IDS_RECOVER_FIRST),
                          {path, CutJournalPath(path)},
                          MessageKind::RefusedEntry};
}

UINT InterruptedJournalNoteId(const CutJournalCheck& check) {
    return static_cast<UINT>(check.insert ? IDS_HEXVIEW_INTERRUPTED_INSERT : IDS_HEXVIEW_INTERRUPTED_CUT);
}

CutJournalCheck CheckCutJournal(const std::string& path) {
    CutJournalCheck check;
    const std::optional<uid_t> owner = OwnerOf(path);
    JournalFile journal = JournalFile::Open(CutJournalPath(path), owner ? *owner : geteuid(), false);
    switch (journal.trust) {
        case JournalTrust::Missing:
            return check;
        case JournalTrust::Untrusted:
            check.finding = JournalFinding::Untrusted;
            check.messages.push_back(UntrustedMessage(path, journal.reason));
            return check;
        case JournalTrust::Failed:
            check.finding = JournalFinding::Mismatch;
            check.messages.push_back(MismatchMessage(path));
            return check;
        case JournalTrust::Trusted:
            break;
    }
    const JournalContents contents = ReadJournal(journal.file);
    if (!contents.newest) {
        check.finding = contents.blank ? JournalFinding::Finished : JournalFinding::Mismatch;
        if (!contents.blank) check.messages.push_back(MismatchMessage(path));
        return check;
    }
    const HANDLE input = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (input == INVALID_HANDLE_VALUE) return check;  // the command tells why it cannot open the file
    const Verdict verdict = Judge(input, *contents.newest);
    CloseHandle(input);
    switch (verdict.kind) {
        case Verdict::Finished: check.finding = JournalFinding::Finished; break;
        case Verdict::Complete:
            check.finding = JournalFinding::Interrupted;
            check.insert = IsInsertStep(contents.newest->step);
            check.sizeOnceCompleted = check.insert ? contents.newest->sizeBefore
                                                   : contents.newest->sizeBefore - contents.newest->length;
            break;
        case Verdict::Mismatch:
            check.finding = JournalFinding::Mismatch;
            check.messages.push_back(MismatchMessage(path));
            break;
    }
    return check;
}

CutRecovery RecoverInterruptedCut(const std::string& path, IExtractProgress& progress) {
    // The file first: one that is missing or cannot be read gives its own reason.
    FileHandles handles;
    handles.input = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handles.input == INVALID_HANDLE_VALUE) return InputFailed(IDS_OPEN_INPUT_FAILED, errno);
    struct stat info;
    if (fstat(handles.input, &info) != 0) return InputFailed(IDS_INPUT_FILE_FAILED, errno);

    JournalFile journal = JournalFile::Open(CutJournalPath(path), info.st_uid, true);
    switch (journal.trust) {
        case JournalTrust::Missing:
            return Result(CutRecoveryResult::NoJournal);
        case JournalTrust::Untrusted:
            return Result(CutRecoveryResult::Untrusted, {UntrustedMessage(path, journal.reason)});
        case JournalTrust::Failed:
            return Result(CutRecoveryResult::Mismatch, {MismatchMessage(path)});
        case JournalTrust::Trusted:
            break;
    }
    const JournalContents contents = ReadJournal(journal.file);
    if (!contents.newest) {
        // A journal whose Start record never reached it was being created: the input had not
        // changed. One with records none of which can be read stays for the user to look at.
        if (!contents.blank) return Result(CutRecoveryResult::Mismatch, {MismatchMessage(path)});
        journal.Remove();
        return Result(CutRecoveryResult::Removed);
    }
    const JournalRecord& record = *contents.newest;
    Verdict verdict = Judge(handles.input, record);
    if (verdict.kind == Verdict::Finished) {
        journal.Remove();
        return Result(CutRecoveryResult::Removed);
    }
    if (verdict.kind == Verdict::Mismatch) return Result(CutRecoveryResult::Mismatch, {MismatchMessage(path)});

    // To complete it, the same file opened for writing and locked, and judged again.
    const HANDLE reader = handles.input;
    handles.input = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    const int openError = errno;
    struct stat locked;
    const bool same = handles.input != INVALID_HANDLE_VALUE && fstat(handles.input, &locked) == 0 &&
                      locked.st_dev == info.st_dev && locked.st_ino == info.st_ino;
    CloseHandle(reader);
    if (handles.input == INVALID_HANDLE_VALUE) return InputFailed(IDS_OPEN_INPUT_FAILED, openError);
    if (!same) return Result(CutRecoveryResult::Mismatch, {MismatchMessage(path)});
    verdict = Judge(handles.input, record);
    if (verdict.kind != Verdict::Complete) return Result(CutRecoveryResult::Mismatch, {MismatchMessage(path)});
    if (IsInsertStep(record.step)) return PutBack(handles.input, path, std::move(journal), record, progress);
    if (verdict.redo) {
        // The blocks the record's stretch writes, whole, as the stretch leaves them.
        const std::vector<unsigned char> after = record.ImageAfter();
        const auto count = static_cast<LONGLONG>(after.size());
        if (WriteFileAt(handles.input, after.data(), count, record.WrittenFrom()) != count ||
            !FlushFileData(handles.input)) {
            return InputFailed(IDS_INPUT_FILE_FAILED, errno);
        }
    }
    CutRequest cut;
    cut.input = handles.input;
    cut.inputPath = path;
    cut.start = record.start;
    cut.length = record.length;
    cut.fileSize = record.sizeBefore;
    cut.progress = &progress;
    cut.resume = true;
    cut.moved = verdict.moved;
    cut.stretch = record.stretch;
    cut.journalRecord = &record;
    cut.journalFile = &journal;
    Collector collector;
    const ExtractOutcome outcome = CutRangeOutOfInput(cut, collector);
    CutRecovery recovery;
    recovery.messages = std::move(collector.messages);
    if (outcome.Succeeded()) {
        recovery.result = CutRecoveryResult::Completed;
        recovery.messages.push_back(
            ExtractMessage{IDS_INTERRUPTED_CUT_COMPLETED, {path, CutJournalPath(path)}, MessageKind::Success});
    } else if (outcome.result == ExtractResult::Interrupted) {
        recovery.result = CutRecoveryResult::Stopped;
        recovery.messages.push_back(
            ExtractMessage{IDS_RECOVERY_STOPPED, {path, CutJournalPath(path)}, MessageKind::Warning});
    } else {
        recovery.result = CutRecoveryResult::Failed;
    }
    return recovery;
}
