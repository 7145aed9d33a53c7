// The Proceed command: opening the files, copying the range, and handing a Cut to its second half.
#include "Extract.h"

#include <cerrno>

#include "ByteCopy.h"
#include "CutInPlace.h"
#include "Files.h"
#include "FileRanges.h"
#include "Messages.h"
#include "Resource.h"

namespace {

class MessageBoxes : public IExtractReporter {
public:
    void Report(const ExtractMessage& message) override {
        if (message.text.empty()) {
            AfxMessageBox(message.stringId, message.type);
        } else {
            AfxMessageBox(message.text.c_str(), message.type);
        }
    }
};

// Reports a message and yields the outcome of a command that ends with it.
ExtractOutcome Stop(IExtractReporter& reporter, UINT messageId, UINT type, ExtractResult result,
                    ExtractFile file = ExtractFile::None, int error = 0) {
    reporter.Report(ExtractMessage{messageId, std::string(), type, error, file});
    ExtractOutcome outcome;
    outcome.result = result;
    outcome.failedFile = file;
    outcome.systemError = error;
    return outcome;
}

// The success message of Copy (115) or Cut (118), formatted into the dialog's work text.
ExtractOutcome ShowSuccess(IExtractDialog& dialog, IExtractReporter& reporter, UINT idString,
                           const std::string& outputPath) {
    std::string& message = dialog.WorkText();
    AfxFormatString1(message, idString, outputPath.c_str());
    reporter.Report(ExtractMessage{idString, message, MB_ICONINFORMATION});
    ExtractOutcome outcome;
    outcome.result = ExtractResult::Succeeded;
    return outcome;
}

// Opens the output file for reading and writing, locked, creating it where it does not exist
// (`isNew` then stays true); with `onlyNew`, an existing file is not opened (errno EEXIST).
// INVALID_HANDLE_VALUE with errno set when it cannot be opened.
HANDLE OpenOutputFile(const std::string& path, bool onlyNew, bool& isNew) {
    HANDLE output = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (output == INVALID_HANDLE_VALUE && errno == EEXIST && !onlyNew) {
        isNew = false;
        output = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    }
    return output;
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

IExtractReporter& MessageBoxReporter() {
    static MessageBoxes reporter;
    return reporter;
}

FileHandles::~FileHandles() {
    Close(input);
    Close(output);
}

void FileHandles::Close(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

ExtractOutcome CopyOrCutRange(const ValidatedRange& range, IExtractDialog& dialog, FileHandles& handles,
                              WaitCursorScope& waitCursor, IExtractReporter& reporter,
                              IExtractProgress& progress) {
    const bool cut = range.mode == kModeCut;
    const bool toStream = range.outputStream != INVALID_HANDLE_VALUE;
    // A Cut keeps the range in a file it can read back to restore the input: never a stream.
    if (cut && toStream) return ExtractOutcome{};
    const DWORD inputAccess = cut ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    handles.input = CreateFileA(range.inputPath.c_str(), inputAccess, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handles.input == INVALID_HANDLE_VALUE) {
        return Stop(reporter, IDS_OPEN_INPUT_FAILED, MB_ICONHAND, ExtractResult::Failed, ExtractFile::Input, errno);
    }
    // A device cannot be shortened: a Cut would move its bytes and then fail, as ftruncate
    // would (EINVAL).
    if (cut && !IsRegularFile(handles.input)) {
        return Stop(reporter, IDS_OPEN_INPUT_FAILED, MB_ICONHAND, ExtractResult::Failed, ExtractFile::Input, EINVAL);
    }
    // The range is tested against the input before the output is created or opened: a refused
    // request leaves no new file behind and keeps what an existing one held, often the range of
    // an earlier command.
    LONGLONG fileSize = 0;
    if (!GetFileSizeEx(handles.input, &fileSize)) {
        return Stop(reporter, IDS_INPUT_FILE_FAILED, MB_ICONHAND, ExtractResult::Failed, ExtractFile::Input, errno);
    }
    const LONGLONG start = range.start;
    if (start >= fileSize) return Stop(reporter, IDS_START_BEYOND_END, MB_ICONEXCLAMATION, ExtractResult::Refused);
    LONGLONG length = range.length;
    if (length > fileSize - start) {
        reporter.Report(ExtractMessage{IDS_RANGE_BEYOND_END, std::string(), MB_ICONEXCLAMATION});
        length = fileSize - start;
    }
    // The output is locked before it is emptied. A new file's folder entry is flushed before a
    // Cut changes the input.
    bool outputIsNew = true;
    if (!toStream) {
        handles.output = OpenOutputFile(range.outputPath, range.noClobber, outputIsNew);
        if (handles.output == INVALID_HANDLE_VALUE) {
            const int error = errno;
            if (range.noClobber && error == EEXIST) {
                return Stop(reporter, IDS_OUTPUT_EXISTS_KEPT, MB_ICONEXCLAMATION, ExtractResult::Refused);
            }
            return Stop(reporter, IDS_OPEN_OUTPUT_FAILED, MB_ICONHAND, ExtractResult::Failed, ExtractFile::Output,
                        error);
        }
        // The validation refused a device already; this holds when the path changed since.
        if (cut && !IsRegularFile(handles.output)) {
            return Stop(reporter, IDS_CUT_INTO_DEVICE, MB_ICONEXCLAMATION, ExtractResult::Refused);
        }
    }
    if (!toStream && !EmptyOutputFile(handles.output)) {
        return Stop(reporter, IDS_OUTPUT_FILE_FAILED, MB_ICONHAND, ExtractResult::Failed, ExtractFile::Output, errno);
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
            return Stop(reporter, IDS_INPUT_FILE_FAILED, MB_ICONHAND, ExtractResult::Failed, ExtractFile::Input,
                        copy.error);
        case CopySide::Destination:
            return Stop(reporter, IDS_OUTPUT_FILE_FAILED, MB_ICONHAND, ExtractResult::Failed, ExtractFile::Output,
                        copy.error);
        case CopySide::Memory:
            return Stop(reporter, IDS_NOT_ENOUGH_MEMORY, MB_OK, ExtractResult::Failed, ExtractFile::None, copy.error);
    }
    if (!cut) return ShowSuccess(dialog, reporter, IDS_COPY_SUCCEEDED, range.outputPath);

    CutRequest request;
    request.input = handles.input;
    request.output = handles.output;
    request.outputPath = range.outputPath;
    request.outputIsNew = outputIsNew;
    request.start = start;
    request.length = length;
    request.fileSize = fileSize;
    request.progress = &progress;
    const ExtractOutcome outcome = CutRangeOutOfInput(request, reporter);
    if (!outcome.Succeeded()) return outcome;
    return ShowSuccess(dialog, reporter, IDS_CUT_SUCCEEDED, range.outputPath);
}

ExtractOutcome ExtractRange(IExtractDialog& dialog, RangeRequest& request) {
    return ExtractRange(dialog, request, MessageBoxReporter());
}

ExtractOutcome ExtractRange(IExtractDialog& dialog, RangeRequest& request, IExtractReporter& reporter,
                            IExtractProgress& progress) {
    FileHandles handles;
    WaitCursorScope waitCursor;
    dialog.UpdateData(TRUE);
    const std::optional<ValidatedRange> range = ValidateRangeRequest(request, dialog);
    if (!range) return ExtractOutcome{};  // refused; the validation has shown why
    return CopyOrCutRange(*range, dialog, handles, waitCursor, reporter, progress);
}
