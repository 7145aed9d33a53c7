// The Proceed command: opening the files, copying the range, and handing a Cut to its second half.
#include "Extract.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "ByteCopy.h"
#include "CutInPlace.h"
#include "CutRecovery.h"
#include "Files.h"
#include "FileRanges.h"
#include "InsertPiece.h"
#include "Messages.h"
#include "Resource.h"

namespace {

// Collects the messages of the command for its outcome.
class Collector : public IExtractReporter {
public:
    void Report(const ExtractMessage& message) override { messages.push_back(message); }
    std::vector<ExtractMessage> messages;
};

// Reports a message and yields the outcome of a command that ends with it.
ExtractOutcome Stop(IExtractReporter& reporter, UINT messageId, MessageKind kind, ExtractResult result,
                    ExtractFile file = ExtractFile::None, int error = 0) {
    reporter.Report(ExtractMessage{messageId, {}, kind, error, file});
    ExtractOutcome outcome;
    outcome.result = result;
    outcome.failedFile = file;
    outcome.systemError = error;
    return outcome;
}

// The success message of Copy (115) or Cut (118).
ExtractOutcome Succeeded(IExtractReporter& reporter, UINT idString, const std::string& outputPath) {
    reporter.Report(ExtractMessage{idString, {outputPath}, MessageKind::Success});
    ExtractOutcome outcome;
    outcome.result = ExtractResult::Succeeded;
    return outcome;
}

// Opens the output file for reading and writing, locked. Where it does not exist, it is made
// exclusively with `permissions` less the umask (`isNew` then stays true): never wider than the
// input's. With `onlyNew`, an existing file is not opened (errno EEXIST). A name that another
// program removes between the two opens is tried again; a dangling symbolic link is never
// followed to make a file. INVALID_HANDLE_VALUE with errno set when it cannot be opened.
HANDLE OpenOutputFile(const std::string& path, unsigned permissions, bool onlyNew, bool& isNew) {
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        isNew = true;
        HANDLE output = CreateNewFile(path.c_str(), 0, permissions);
        if (output != INVALID_HANDLE_VALUE || errno != EEXIST || onlyNew) return output;
        isNew = false;
        output = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
        if (output != INVALID_HANDLE_VALUE || errno != ENOENT) return output;
    }
    return INVALID_HANDLE_VALUE;
}

// Empties the output file before the range goes into it. A file that reports no size (a device
// such as /dev/full) has nothing to empty.
bool EmptyOutputFile(HANDLE output) {
    LONGLONG size = 0;
    if (!GetFileSizeEx(output, &size)) return false;
    return size == 0 || TruncateFile(output, 0);
}

// Copies to an open stream at its current position, which then moves past the bytes written,
// so that what the stream held before stays in front of them. A pipe or a terminal has no
// position: the bytes simply follow what it carried before.
CopyResult CopyToStream(HANDLE input, LONGLONG start, HANDLE stream, LONGLONG length,
                        const CopyPieceHook& afterPiece) {
    LONGLONG position = 0;
    const bool seekable = SetFilePointerEx(stream, 0, &position, FILE_CURRENT) != FALSE;
    const CopyResult copy = CopyBytes(input, start, stream, position, length, false, afterPiece);
    if (seekable) SetFilePointerEx(stream, position + copy.done, nullptr, FILE_BEGIN);
    return copy;
}

}  // namespace

FileHandles::~FileHandles() {
    Close(input);
    Close(output);
}

void FileHandles::Close(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

namespace {

// The Insert's part of the command once an interrupted Cut or Insert of the input was dealt with:
// the files opened and tested again, then InsertPieceIntoInput.
ExtractOutcome CarryOutInsert(const ValidatedRange& range, FileHandles& handles, WaitCursorScope& waitCursor,
                              IExtractReporter& reporter, IExtractProgress& progress, const CutJournalCheck& journal) {
    handles.input = CreateFileA(range.inputPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handles.input == INVALID_HANDLE_VALUE) {
        return Stop(reporter, IDS_OPEN_INPUT_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Input, errno);
    }
    if (!IsRegularFile(handles.input)) {
        return Stop(reporter, IDS_OPEN_INPUT_FAILED, MessageKind::Failure, ExtractResult::Refused, ExtractFile::Input, EINVAL);
    }
    // The piece is only read; the share lock keeps programs that lock it for writing away.
    handles.output = CreateFileA(range.outputPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handles.output == INVALID_HANDLE_VALUE) {
        return Stop(reporter, IDS_OPEN_OUTPUT_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Output,
                    errno);
    }
    struct stat inputInfo;
    struct stat pieceInfo;
    if (fstat(handles.input, &inputInfo) == 0 && fstat(handles.output, &pieceInfo) == 0 &&
        inputInfo.st_dev == pieceInfo.st_dev && inputInfo.st_ino == pieceInfo.st_ino) {
        return Stop(reporter, IDS_SAME_FILE, MessageKind::RefusedEntry, ExtractResult::Refused);
    }
    LONGLONG pieceSize = 0;
    if (!IsRegularFile(handles.output) || !GetFileSizeEx(handles.output, &pieceSize) || pieceSize == 0) {
        reporter.Report(ExtractMessage{IDS_PIECE_UNUSABLE,
                                       {range.outputPath, IsRegularFile(handles.output) ? "empty" : "not a regular file"},
                                       MessageKind::RefusedEntry});
        return ExtractOutcome{};
    }
    if (pieceSize != range.length) {
        reporter.Report(ExtractMessage{IDS_PIECE_CHANGED,
                                       {range.outputPath, GroupedDecimal(static_cast<ULONGLONG>(range.length)),
                                        GroupedDecimal(static_cast<ULONGLONG>(pieceSize))},
                                       MessageKind::Failure, 0, ExtractFile::Output});
        ExtractOutcome outcome;
        outcome.result = ExtractResult::Failed;
        outcome.failedFile = ExtractFile::Output;
        return outcome;
    }
    LONGLONG fileSize = 0;
    if (!GetFileSizeEx(handles.input, &fileSize)) {
        return Stop(reporter, IDS_INPUT_FILE_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Input, errno);
    }
    if (range.start > fileSize) return Stop(reporter, IDS_START_BEYOND_END, MessageKind::RefusedEntry, ExtractResult::Refused);
    if (const std::optional<ExtractMessage> refusal = InsertJournalRefusal(range.inputPath, journal)) {
        reporter.Report(*refusal);
        return ExtractOutcome{};
    }
    waitCursor.Begin();
    InsertRequest request;
    request.input = handles.input;
    request.inputPath = range.inputPath;
    request.piece = handles.output;
    request.piecePath = range.outputPath;
    request.start = range.start;
    request.length = pieceSize;
    request.fileSize = fileSize;
    request.progress = &progress;
    const ExtractOutcome outcome = InsertPieceIntoInput(request, reporter);
    if (!outcome.Succeeded()) return outcome;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(range.start));
    reporter.Report(ExtractMessage{kInsertSucceededStringId,
                                   {GroupedDecimal(static_cast<ULONGLONG>(pieceSize)), range.outputPath, range.inputPath,
                                    hex, std::to_string(range.start),
                                    GroupedDecimal(static_cast<ULONGLONG>(fileSize + pieceSize))},
                                   MessageKind::Success});
    return outcome;
}

ExtractOutcome CarryOut(const ValidatedRange& range, FileHandles& handles, WaitCursorScope& waitCursor,
                        IExtractReporter& reporter, IExtractProgress& progress) {
    // An interrupted Cut of the input is completed first (the validation asked), a journal with
    // nothing left to do is removed, and one that does not match stops the command before any
    // file changes. A file at the journal's name that is not Kelto's own is named and left alone.
    const CutJournalCheck journal = CheckCutJournal(range.inputPath);
    const bool journalNameTaken = journal.finding == JournalFinding::Untrusted;
    if (journalNameTaken) {
        for (const ExtractMessage& message : journal.messages) reporter.Report(message);
    } else if (journal.finding != JournalFinding::None) {
        const CutRecovery recovery = RecoverInterruptedCut(range.inputPath, progress);
        for (const ExtractMessage& message : recovery.messages) reporter.Report(message);
        if (recovery.StopsTheCommand()) {
            ExtractOutcome outcome;
            outcome.result = ExtractResult::Failed;
            if (!recovery.messages.empty()) {
                outcome.systemError = recovery.messages.front().systemError;
                outcome.failedFile = recovery.messages.front().failedFile;
            }
            return outcome;
        }
    }
    if (range.mode == kModeInsert) {
        // A journal's name taken by a file that is not Kelto's own was named above; an Insert
        // needs that name.
        return CarryOutInsert(range, handles, waitCursor, reporter, progress,
                              journalNameTaken ? journal : CutJournalCheck{});
    }
    const bool cut = range.mode == kModeCut;
    const bool toStream = range.outputStream != INVALID_HANDLE_VALUE;
    // A Cut keeps the range in a file it can read back to restore the input: never a stream.
    if (cut && toStream) return ExtractOutcome{};
    const DWORD inputAccess = cut ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    handles.input = CreateFileA(range.inputPath.c_str(), inputAccess, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handles.input == INVALID_HANDLE_VALUE) {
        return Stop(reporter, IDS_OPEN_INPUT_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Input, errno);
    }
    // A device cannot be shortened: a Cut would move its bytes and then fail, as ftruncate
    // would (EINVAL). The validation refused one already; this holds when the path changed since.
    if (cut && !IsRegularFile(handles.input)) {
        return Stop(reporter, IDS_OPEN_INPUT_FAILED, MessageKind::Failure, ExtractResult::Refused, ExtractFile::Input, EINVAL);
    }
    // The range is tested against the input before the output is created or opened: a refused
    // request leaves no new file behind and keeps what an existing one held, often the range of
    // an earlier command.
    LONGLONG fileSize = 0;
    if (!GetFileSizeEx(handles.input, &fileSize)) {
        return Stop(reporter, IDS_INPUT_FILE_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Input, errno);
    }
    const LONGLONG start = range.start;
    if (start >= fileSize) return Stop(reporter, IDS_START_BEYOND_END, MessageKind::RefusedEntry, ExtractResult::Refused);
    LONGLONG length = range.length;
    if (length > fileSize - start) {
        reporter.Report(ExtractMessage{IDS_RANGE_BEYOND_END, {}, MessageKind::Warning});
        length = fileSize - start;
    }
    // A short range is cut with a journal beside the input: refused before any file changes
    // where it cannot be written, or where its name is taken by a file that is not Kelto's own.
    if (cut) {
        if (const std::optional<ExtractMessage> refusal =
                CutJournalRefusal(range.inputPath, length, fileSize - start - length, journal)) {
            reporter.Report(*refusal);
            return ExtractOutcome{};
        }
    }
    // The output is locked before it is emptied. A new file's folder entry is flushed before a
    // Cut changes the input.
    bool outputIsNew = true;
    if (!toStream) {
        handles.output = OpenOutputFile(range.outputPath, GetReadWritePermissions(handles.input), range.noClobber,
                                        outputIsNew);
        if (handles.output == INVALID_HANDLE_VALUE) {
            const int error = errno;
            if (range.noClobber && error == EEXIST) {
                return Stop(reporter, IDS_OUTPUT_EXISTS_KEPT, MessageKind::RefusedEntry, ExtractResult::Refused);
            }
            return Stop(reporter, IDS_OPEN_OUTPUT_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Output,
                        error);
        }
        // The validation refused a device already; this holds when the path changed since.
        if (cut && !IsRegularFile(handles.output)) {
            return Stop(reporter, IDS_CUT_INTO_DEVICE, MessageKind::RefusedEntry, ExtractResult::Refused);
        }
        // The range's only copy must not land where another user may read it and empty it: an
        // existing output is asked through its descriptor, whatever its name points at by now.
        if (cut && !outputIsNew && OtherUsersMayTakeFrom(handles.output)) {
            reporter.Report(ExtractMessage{IDS_CUT_INTO_SHARED_OUTPUT, {range.outputPath}, MessageKind::RefusedEntry});
            return ExtractOutcome{};
        }
    }
    if (!toStream && !EmptyOutputFile(handles.output)) {
        return Stop(reporter, IDS_OUTPUT_FILE_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Output, errno);
    }
    waitCursor.Begin();
    ExtractProgressState state;
    state.total = cut ? fileSize - start : length;  // a Cut moves the bytes behind the range too
    progress.Update(state);
    // A Cut flushes the range before it changes the input: the disk writes it while it is copied.
    const CopyPieceHook afterPiece = [&](LONGLONG done) {
        state.done = done;
        progress.Update(state);
        return !progress.StopRequested();
    };
    const CopyResult copy = toStream ? CopyToStream(handles.input, start, range.outputStream, length, afterPiece)
                                     : CopyBytes(handles.input, start, handles.output, 0, length, cut, afterPiece);
    if (copy.stopped) {
        state.stop = ExtractStop::Stopping;
        progress.Update(state);
        return ReportCancelled(reporter, range.outputPath);
    }
    // A new output that a failure left without a byte is removed: the command changed nothing.
    if (!copy.Ok() && copy.done == 0 && outputIsNew && !toStream) {
        DeleteFileIfStillOpenAs(range.outputPath.c_str(), handles.output);
    }
    switch (copy.failed) {
        case CopySide::None: break;
        case CopySide::Source:
            return Stop(reporter, IDS_INPUT_FILE_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Input,
                        copy.error);
        case CopySide::Destination:
            return Stop(reporter, IDS_OUTPUT_FILE_FAILED, MessageKind::Failure, ExtractResult::Failed, ExtractFile::Output,
                        copy.error);
        case CopySide::Memory:
            return Stop(reporter, IDS_NOT_ENOUGH_MEMORY, MessageKind::Failure, ExtractResult::Failed, ExtractFile::None, copy.error);
    }
    if (!cut) return Succeeded(reporter, IDS_COPY_SUCCEEDED, range.outputPath);

    CutRequest request;
    request.input = handles.input;
    request.inputPath = range.inputPath;
    request.output = handles.output;
    request.outputPath = range.outputPath;
    request.outputIsNew = outputIsNew;
    request.start = start;
    request.length = length;
    request.fileSize = fileSize;
    request.progress = &progress;
    const ExtractOutcome outcome = CutRangeOutOfInput(request, reporter);
    if (!outcome.Succeeded()) return outcome;
    return Succeeded(reporter, IDS_CUT_SUCCEEDED, range.outputPath);
}

}  // namespace

ExtractOutcome CopyOrCutRange(const ValidatedRange& range, FileHandles& handles, WaitCursorScope& waitCursor,
                              IExtractProgress& progress) {
    Collector collector;
    ExtractOutcome outcome = CarryOut(range, handles, waitCursor, collector, progress);
    outcome.messages = std::move(collector.messages);
    return outcome;
}

ExtractOutcome ExtractRange(const RangeRequest& request, const OutputTarget& target, IExtractProgress& progress,
                            const QuestionAnswer& answer) {
    std::vector<ExtractMessage> answeredYes;
    RangeValidation validation = ValidateRangeRequest(request, target);
    while (validation.AsksQuestion()) {
        if (answer && !answer(*validation.message)) return ExtractOutcome{};
        answeredYes.push_back(*validation.message);
        validation = ValidateRangeRequest(request, target, answeredYes);
    }
    if (!validation.range) {
        ExtractOutcome refused;
        refused.messages = validation.notes;
        refused.messages.push_back(*validation.message);
        refused.systemError = validation.message->systemError;
        refused.failedFile = validation.message->failedFile;
        return refused;
    }
    FileHandles handles;
    WaitCursorScope waitCursor;
    return CopyOrCutRange(*validation.range, handles, waitCursor, progress);
}
