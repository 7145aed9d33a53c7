// Completing an interrupted Cut from its journal.
#include "CutRecovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "CutInPlace.h"
#include "CutJournal.h"
#include "Extract.h"
#include "Files.h"
#include "FileRanges.h"
#include "Resource.h"

namespace {

// Keeps the messages of the Cut it is passed to, so that the recovery can hand them back in its
// result instead of showing them itself.
class Collector : public IExtractReporter {
public:
    void Report(const ExtractMessage& message) override { messages.push_back(message); }
    std::vector<ExtractMessage> messages;
};

// Every return through here comes before the first write to the input, so a refusal leaves both
// the input and the journal as they were found.
CutRecovery Mismatch(const std::string& path) {
    CutRecovery recovery;
    recovery.result = CutRecoveryResult::Mismatch;
    recovery.messages.push_back(ExtractMessage{IDS_JOURNAL_MISMATCH, {path, CutJournalPath(path)}, MessageKind::Failure});
    return recovery;
}

// The callers pass errno straight from the call that failed, before anything else can change it.
CutRecovery InputFailed(UINT id, int error) {
    CutRecovery recovery;
    recovery.result = CutRecoveryResult::Failed;
    recovery.messages.push_back(ExtractMessage{id, {}, MessageKind::Failure, error, ExtractFile::Input});
    return recovery;
}

CutRecovery Removed(const std::string& path) {
    CutRecovery recovery;
    recovery.result = CutRecoveryResult::Removed;
    // The folder is flushed after the deletion because a power loss could otherwise bring the
    // journal's name back.
    if (unlink(CutJournalPath(path).c_str()) == 0) FlushFolderOf(CutJournalPath(path).c_str());
    return recovery;
}

// True when the input holds `bytes` at `offset`, except inside [skipFrom, skipFrom + skipCount).
bool InputHolds(HANDLE input, LONGLONG offset, const std::vector<unsigned char>& bytes, LONGLONG skipFrom,
                LONGLONG skipCount) {
    std::vector<unsigned char> held(bytes.size());
    const LONGLONG count = static_cast<LONGLONG>(bytes.size());
    if (ReadFileAt(input, held.data(), count, offset) != count) return false;
    for (LONGLONG i = 0; i < count; ++i) {
        const LONGLONG at = offset + i;
        // A forward stretch with from 104, to 100 and count 10 writes over 100 to 109, so bytes
        // 104 to 109 may already be new; only 110 to 113 are compared.
        if (at >= skipFrom && at < skipFrom + skipCount) continue;
        if (held[static_cast<std::size_t>(i)] != bytes[static_cast<std::size_t>(i)]) return false;
    }
    return true;
}

}  // namespace

// lstat does not follow a symbolic link, so even a dangling link at the journal's path counts as a
// journal.
bool HasCutJournal(const std::string& path) {
    struct stat info;
    return lstat(CutJournalPath(path).c_str(), &info) == 0;
}

ExtractMessage CompleteInterruptedCutQuestion(const std::string& path) {
    return ExtractMessage{IDS_COMPLETE_INTERRUPTED_CUT, {path, CutJournalPath(path)}, MessageKind::Question};
}

// Works by elimination: the journal must be readable, the input must be the same inode, and its
// size must fit the recorded step. Only then is the recorded stretch written again from the
// journal and the rest of the move left to CutRangeOutOfInput.
CutRecovery RecoverInterruptedCut(const std::string& path, IExtractProgress& progress) {
    if (!HasCutJournal(path)) return CutRecovery{};
    const std::optional<JournalRecord> record = ReadNewestJournalRecord(CutJournalPath(path));
    if (!record) return JournalHoldsARecord(CutJournalPath(path)) ? Mismatch(path) : Removed(path);
    FileHandles handles;
    handles.input = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handles.input == INVALID_HANDLE_VALUE) return InputFailed(IDS_OPEN_INPUT_FAILED, errno);
    struct stat info;
    LONGLONG size = 0;
    if (fstat(handles.input, &info) != 0 || !GetFileSizeEx(handles.input, &size)) {
        return InputFailed(IDS_INPUT_FILE_FAILED, errno);
    }
    // Another file put at the same path since has a different inode, and the journal's offsets
    // mean nothing in it.
    if (static_cast<std::uint64_t>(info.st_ino) != record->inode) return Mismatch(path);
    const LONGLONG start = record->start;
    const LONGLONG length = record->length;
    // With a size of 1000 before the Cut, start 100 and length 50, the tail is 850 bytes and the
    // finished file has 950.
    const LONGLONG tail = record->sizeBefore - start - length;
    if (start < 0 || length <= 0 || tail <= 0) return Mismatch(path);
    const bool moves = record->step == JournalStep::Forward || record->step == JournalStep::Back;

    // Put back, or cut to its end, before a power loss took the journal's deletion away.
    if (record->step == JournalStep::PutBack) return size == record->sizeBefore ? Removed(path) : Mismatch(path);
    // PutBack has to be ruled out before the sizes are compared: a restored input also has its
    // full size and would be cut again below. Here the file is already short, which fits only a
    // Forward record that ends the tail; its bytes must all be at their new place, hence the empty
    // skip range.
    if (size == record->sizeBefore - length) {
        const bool lastStretch = record->step == JournalStep::Forward && record->movedAfter == tail;
        if (lastStretch && InputHolds(handles.input, record->to, record->bytes, 0, 0)) return Removed(path);
        return Mismatch(path);
    }
    if (size != record->sizeBefore) return Mismatch(path);

    // The record's stretch may have begun: its bytes that it does not write over itself must
    // still be at their place.
    LONGLONG moved = 0;
    if (moves) {
        if (!InputHolds(handles.input, record->from, record->bytes, record->to, record->count)) return Mismatch(path);
        // Writing the whole stretch again gives the same result whether none, some or all of it
        // had reached the disk. The flush must come before movedAfter is used, since the resumed
        // move counts those bytes as durable.
        if (WriteFileAt(handles.input, record->bytes.data(), record->count, record->to) != record->count ||
            !FlushFileData(handles.input)) {
            return InputFailed(IDS_INPUT_FILE_FAILED, errno);
        }
        moved = record->movedAfter;
    }
    CutRequest cut;
    cut.input = handles.input;
    cut.inputPath = path;
    cut.start = start;
    cut.length = length;
    cut.fileSize = record->sizeBefore;
    cut.progress = &progress;
    cut.resume = true;
    cut.moved = moved;
    cut.stretch = record->stretch;
    // Points into the local record, which outlives the call below.
    cut.journalRecord = &*record;
    Collector collector;
    const ExtractOutcome outcome = CutRangeOutOfInput(cut, collector);
    CutRecovery recovery;
    recovery.messages = std::move(collector.messages);
    if (outcome.Succeeded()) {
        recovery.result = CutRecoveryResult::Completed;
        // Follows the messages of the Cut itself, which are returned on failure too.
        recovery.messages.push_back(
            ExtractMessage{IDS_INTERRUPTED_CUT_COMPLETED, {path, CutJournalPath(path)}, MessageKind::Success});
    } else {
        recovery.result = CutRecoveryResult::Failed;
    }
    return recovery;
}
