// The Proceed command: opening the files, copying the range, and moving the tail of a Cut.
#include "Extract.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Files.h"
#include "Memory.h"
#include "Messages.h"
#include "Paths.h"
#include "Resource.h"

namespace {

// The success message of Copy (115) or Cut (118), formatted into the dialog's work text.
void ShowSuccess(IExtractDialog& dialog, UINT idString, const std::string& outputPath) {
    std::string& message = dialog.WorkText();
    AfxFormatString1(message, idString, outputPath.c_str());
    AfxMessageBox(message.c_str(), MB_ICONINFORMATION);
}

// Tells the user where the bytes that followed the range are kept after a failed Cut.
void ShowTailKeptIn(const char* tempPath) {
    std::string message;
    AfxFormatString1(message, IDS_TAIL_KEPT_IN_FILE, tempPath);
    AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
}

// Empties the output file before the range goes into it. A file that reports no size (a device
// such as /dev/full) has nothing to empty.
bool EmptyOutputFile(HANDLE output) {
    LONGLONG size = 0;
    if (!GetFileSizeEx(output, &size)) return false;
    return size == 0 || (SetFilePointerEx(output, 0, nullptr, FILE_BEGIN) && SetEndOfFile(output));
}

// Makes a new temporary file in `folder` (which ends in '/') and opens it without sharing; its
// path goes into `tempPath`. On failure no file is left behind.
HANDLE OpenNewTemporaryFile(const char* folder, char* tempPath) {
    if (GetTempFileNameA(folder, "kelto", 0, tempPath) == 0) return INVALID_HANDLE_VALUE;
    const HANDLE file = CreateFileA(tempPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (file == INVALID_HANDLE_VALUE) DeleteFileA(tempPath);  // the empty file GetTempFileNameA made
    return file;
}

// Puts the `size` bytes of `data` into a new temporary file and tells the user where they are.
// Used when the tail held in memory could not be written back: they must not be lost with it.
void KeepTailInTemporaryFile(const char* data, ULONGLONG size) {
    char folder[kPathBufferLength];
    char tempPath[kPathBufferLength];
    if (GetTempPathA(kPathBufferLength, folder) == 0) return;
    const HANDLE file = OpenNewTemporaryFile(folder, tempPath);
    if (file == INVALID_HANDLE_VALUE) return;
    bool kept = true;
    for (ULONGLONG done = 0; kept && done < size;) {
        const DWORD piece = static_cast<DWORD>(std::min<ULONGLONG>(size - done, kLargestTransfer));
        kept = WriteFile(file, data + done, piece, nullptr, nullptr) != FALSE;
        done += piece;
    }
    CloseHandle(file);
    if (!kept) {
        DeleteFileA(tempPath);
        return;
    }
    ShowTailKeptIn(tempPath);
}

// Moves the tail through a temporary file: copied out, then copied back at the start address.
void MoveTailThroughTemporaryFile(const ValidatedRange& range, IExtractDialog& dialog,
                                  FileHandles& handles, LONGLONG start, LONGLONG tail) {
    char folder[kPathBufferLength];
    std::string drive;
    if (GetTempPathA(kPathBufferLength, folder) != 0) {
        drive = PathGetDrivePart(folder);
    } else {
        drive = PathGetDrivePart(range.inputPath);
        if (drive.size() + 1 > kPathBufferLength) {
            AfxMessageBox(IDS_TEMP_FILE_FAILED, MB_OK);
            return;
        }
        std::strcpy(folder, drive.empty() ? "./" : drive.c_str());
    }
    if (!HasEnoughFreeSpace(drive, static_cast<ULONGLONG>(tail))) {
        AfxMessageBox(IDS_NO_ROOM_FOR_TAIL, MB_ICONEXCLAMATION);
        return;
    }
    char tempPath[kPathBufferLength];
    if (PathAddBackslashA(folder) != nullptr) handles.temporary = OpenNewTemporaryFile(folder, tempPath);
    if (handles.temporary == INVALID_HANDLE_VALUE) {
        AfxMessageBox(IDS_TEMP_FILE_FAILED, MB_OK);
        return;
    }

    // Until the tail starts going back into the input file, the input is unchanged and the
    // temporary file is of no use to anybody: a failure removes it.
    auto discardTemporaryFile = [&]() {
        FileHandles::Close(handles.temporary);
        DeleteFileA(tempPath);
    };
    if (!CopyBytes(handles.input, handles.temporary, tail, kCopyChunkSize)) {
        discardTemporaryFile();
        return;
    }
    if (!SetFilePointerEx(handles.temporary, 0, nullptr, FILE_BEGIN) ||
        !SetFilePointerEx(handles.input, start, nullptr, FILE_BEGIN)) {
        AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
        discardTemporaryFile();
        return;
    }
    if (!CopyBytes(handles.temporary, handles.input, tail, kCopyChunkSize)) {
        // The temporary file holds the only whole copy of the tail: it stays.
        FileHandles::Close(handles.temporary);
        ShowTailKeptIn(tempPath);
        return;
    }
    if (!SetEndOfFile(handles.input)) {
        // The whole tail is back in place; only the old end of the file is still there.
        AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
        discardTemporaryFile();
        return;
    }
    discardTemporaryFile();
    ShowSuccess(dialog, IDS_CUT_SUCCEEDED, range.outputPath);
}

}  // namespace

FileHandles::~FileHandles() {
    Close(input);
    Close(output);
    Close(temporary);
}

void FileHandles::Close(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

bool CopyBytes(HANDLE source, HANDLE destination, LONGLONG count, DWORD chunkSize) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunkSize]);
    if (!buffer) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return false;
    }
    std::memset(buffer.get(), 0, chunkSize);

    const LONGLONG fullChunks = count / chunkSize;
    const DWORD rest = static_cast<DWORD>(count % chunkSize);
    auto copyOne = [&](DWORD size) {
        DWORD done = 0;
        // A short read means the source ended early (another program shortened it): the bytes
        // that were not read must not be written in their place.
        if (!ReadFile(source, buffer.get(), size, &done, nullptr) || done != size) {
            AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
            return false;
        }
        if (!WriteFile(destination, buffer.get(), size, &done, nullptr)) {
            AfxMessageBox(IDS_OUTPUT_FILE_FAILED, MB_ICONHAND);
            return false;
        }
        return true;
    };
    for (LONGLONG chunk = 0; chunk < fullChunks; ++chunk) {
        if (!copyOne(chunkSize)) return false;
    }
    if (rest > 0 && !copyOne(rest)) return false;
    return true;
}

bool MoveTailInMemory(FileHandles& handles, LONGLONG start, LONGLONG tail, ULONGLONG largestTransfer) {
    const ULONGLONG size = static_cast<ULONGLONG>(tail);
    std::unique_ptr<char[]> buffer;
    if (size <= static_cast<ULONGLONG>(SIZE_MAX)) buffer.reset(new (std::nothrow) char[size]);
    if (!buffer) {
        // Nothing has been written to the input file yet.
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return false;
    }
    for (ULONGLONG done = 0; done < size;) {
        const DWORD piece = static_cast<DWORD>(std::min(size - done, largestTransfer));
        DWORD read = 0;
        if (!ReadFile(handles.input, buffer.get() + done, piece, &read, nullptr) || read != piece) {
            AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
            return false;
        }
        done += piece;
    }
    if (!SetFilePointerEx(handles.input, start, nullptr, FILE_BEGIN)) {
        AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
        return false;
    }
    for (ULONGLONG done = 0; done < size;) {
        const DWORD piece = static_cast<DWORD>(std::min(size - done, largestTransfer));
        DWORD written = 0;
        if (!WriteFile(handles.input, buffer.get() + done, piece, &written, nullptr)) {
            AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
            KeepTailInTemporaryFile(buffer.get(), size);
            return false;
        }
        done += piece;
    }
    if (!SetEndOfFile(handles.input)) {
        AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
        return false;
    }
    return true;
}

void CopyOrCutRange(const ValidatedRange& range, IExtractDialog& dialog, FileHandles& handles,
                    WaitCursorScope& waitCursor) {
    const DWORD inputAccess = range.mode == kModeCut ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    handles.input = CreateFileA(range.inputPath.c_str(), inputAccess, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handles.input == INVALID_HANDLE_VALUE) {
        AfxMessageBox(IDS_OPEN_INPUT_FAILED, MB_ICONHAND);
        return;
    }
    // The output is locked now but emptied only once the range has passed its tests: a refused
    // request must not destroy what the file held, often the range of an earlier command.
    handles.output = CreateFileA(range.outputPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handles.output == INVALID_HANDLE_VALUE) {
        AfxMessageBox(IDS_OPEN_OUTPUT_FAILED, MB_ICONHAND);
        return;
    }
    LONGLONG fileSize = 0;
    if (!GetFileSizeEx(handles.input, &fileSize)) {
        AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
        return;
    }
    const LONGLONG start = range.start;
    if (start >= fileSize) {
        AfxMessageBox(IDS_START_BEYOND_END, MB_ICONEXCLAMATION);
        return;
    }
    LONGLONG length = range.length;
    if (length > fileSize - start) {
        AfxMessageBox(IDS_RANGE_BEYOND_END, MB_ICONEXCLAMATION);
        length = fileSize - start;
    }
    if (!SetFilePointerEx(handles.input, start, nullptr, FILE_BEGIN)) {
        AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
        return;
    }
    if (!EmptyOutputFile(handles.output)) {
        AfxMessageBox(IDS_OUTPUT_FILE_FAILED, MB_ICONHAND);
        return;
    }
    waitCursor.Begin();
    if (!CopyBytes(handles.input, handles.output, length, kCopyChunkSize)) return;

    if (range.mode != kModeCut) {
        ShowSuccess(dialog, IDS_COPY_SUCCEEDED, range.outputPath);
        return;
    }

    const LONGLONG tail = fileSize - start - length;
    if (tail == 0) {
        if (!SetFilePointerEx(handles.input, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handles.input)) {
            AfxMessageBox(IDS_INPUT_FILE_FAILED, MB_ICONHAND);
            return;
        }
        ShowSuccess(dialog, IDS_CUT_SUCCEEDED, range.outputPath);
        return;
    }
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) && status.ullAvailPageFile >= static_cast<ULONGLONG>(tail)) {
        if (MoveTailInMemory(handles, start, tail)) ShowSuccess(dialog, IDS_CUT_SUCCEEDED, range.outputPath);
        return;
    }
    MoveTailThroughTemporaryFile(range, dialog, handles, start, tail);
}

void ExtractRange(IExtractDialog& dialog, RangeRequest& request) {
    FileHandles handles;
    WaitCursorScope waitCursor;
    dialog.UpdateData(TRUE);
    const std::optional<ValidatedRange> range = ValidateRangeRequest(request, dialog);
    if (!range) return;
    CopyOrCutRange(*range, dialog, handles, waitCursor);
}
