// Validation of the range request: the tests before any file is opened.
#include "RangeRequest.h"

#include <algorithm>

#include "Files.h"
#include "Messages.h"
#include "Paths.h"
#include "Resource.h"

namespace {

// Completes a bare file name with the current directory and shows it in the dialog.
void CompleteBareFileName(std::string& path, IExtractDialog& dialog) {
    if (PathIsNetworkPathA(path.c_str()) || !PathIsFileSpecA(path.c_str())) return;
    char directory[kPathBufferLength];
    const DWORD length = GetCurrentDirectoryA(kPathBufferLength, directory);
    // A current directory that cannot be read or does not fit leaves the name bare; a bare
    // name still names the file in the current directory.
    if (length == 0 || length >= kPathBufferLength) return;
    if (PathAddBackslashA(directory) == nullptr) return;
    path = directory + path;
    dialog.UpdateData(FALSE);
    dialog.UpdateData(TRUE);
}

}  // namespace

std::string NumberReadBeforeText(const std::string& text) {
    const std::size_t length = ConvertedNumberLength(text.c_str(), STIF_SUPPORT_HEX);
    if (length == 0 || text.find_first_not_of(" \t", length) == std::string::npos) return std::string();
    LONGLONG value = 0;
    StrToInt64ExA(text.c_str(), STIF_SUPPORT_HEX, &value);
    const std::size_t digits = text.find_first_not_of(" \t");  // the number as written, without blanks
    const std::string number = text.substr(digits, length - digits);
    const std::string decimal = std::to_string(value);
    return number.find_first_of("xX") != std::string::npos ? number + " (" + decimal + ")" : decimal;
}

bool HasEnoughFreeSpace(const std::string& drive, ULONGLONG bytes) {
    ULONGLONG freeBytes = 0;
    if (!GetDiskFreeSpaceExA(drive.c_str(), &freeBytes, nullptr, nullptr)) return false;
    return freeBytes >= bytes;
}

std::optional<ValidatedRange> ValidateRangeRequest(RangeRequest& request, IExtractDialog& dialog) {
    if (request.m_strInputFile.empty() || request.m_strOutputFile.empty() ||
        request.m_strStart.empty() || request.m_strEnd.empty()) {
        AfxMessageBox(IDS_EMPTY_FIELDS, MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    // The same name, or two names of one file (./a.bin and a.bin, a hard or a symbolic link):
    // a.bin and A.bin are two files here. The lock taken when both are opened stays the second
    // guard. A stream is no file: it has no name to compare, complete or count free space for.
    const bool toStream = request.m_hOutputStream != INVALID_HANDLE_VALUE;
    const PathStatus input = GetPathStatus(request.m_strInputFile.c_str());
    if (!toStream && (request.m_strInputFile == request.m_strOutputFile ||
                      input.IsSameFileAs(GetPathStatus(request.m_strOutputFile.c_str())))) {
        AfxMessageBox(IDS_SAME_FILE, MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    CompleteBareFileName(request.m_strInputFile, dialog);
    if (!toStream) CompleteBareFileName(request.m_strOutputFile, dialog);

    LONGLONG start = 0;
    if (!StrToInt64ExA(request.m_strStart.c_str(), STIF_SUPPORT_HEX, &start)) {
        AfxMessageBox(IDS_INVALID_START, MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    LONGLONG end = 0;
    if (!StrToInt64ExA(request.m_strEnd.c_str(), STIF_SUPPORT_HEX, &end)) {
        AfxMessageBox(IDS_INVALID_END, MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    if (start < 0 || end < 0) {
        AfxMessageBox(IDS_NEGATIVE_ADDRESS, MB_ICONEXCLAMATION);
        return std::nullopt;
    }

    LONGLONG length = end;
    if (request.m_nEndKind == kEndAddress) {
        if (end < start) {
            AfxMessageBox(IDS_END_BELOW_START, MB_ICONEXCLAMATION);
            return std::nullopt;
        }
        // The end address of the largest value with start 0 gives a length one beyond the
        // largest a file can have.
        length = static_cast<LONGLONG>(static_cast<ULONGLONG>(end) - static_cast<ULONGLONG>(start) + 1);
        if (length < 0) {
            AfxMessageBox(IDS_RANGE_TOO_LONG, MB_ICONEXCLAMATION);
            return std::nullopt;
        }
    }
    if (length <= 0) {
        AfxMessageBox(IDS_ZERO_LENGTH, MB_ICONEXCLAMATION);
        return std::nullopt;
    }

    // A number with text after it is read up to the text: the user says whether that is meant.
    const std::pair<const char*, const std::string*> addresses[] = {
        {"Start address", &request.m_strStart},
        {request.m_nEndKind == kEndAddress ? "End address" : "Offset", &request.m_strEnd},
    };
    for (const auto& address : addresses) {
        const std::string used = NumberReadBeforeText(*address.second);
        if (!used.empty() &&
            !dialog.ConfirmNumberRead(FormatProgramString(IDS_NUMBER_READ_BEFORE_TEXT, {address.first, *address.second, used}))) {
            return std::nullopt;
        }
    }

    // A Cut leaves the range only in its output: a device (/dev/null, a disk) does not keep it
    // as a file that can be read back, so the bytes that leave the input would be lost.
    if (!toStream && request.m_nMode == kModeCut &&
        GetPathStatus(request.m_strOutputFile.c_str()).kind == PathStatus::Kind::Device) {
        AfxMessageBox(IDS_CUT_INTO_DEVICE, MB_ICONEXCLAMATION);
        return std::nullopt;
    }

    // The space is that of the place the output lands on, for the bytes that will be written: a
    // range that runs past the input's end is shortened to it (108). An output that cannot be
    // made there (a missing folder, a name too long) is refused when it is created.
    LONGLONG written = length;
    if (input.kind == PathStatus::Kind::RegularFile) {
        written = std::max<LONGLONG>(0, std::min(length, input.size - start));
    }
    if (!toStream && !PathIsNetworkPathA(request.m_strOutputFile.c_str()) &&
        !HasEnoughFreeSpace(PathGetLandingPlace(request.m_strOutputFile), static_cast<ULONGLONG>(written))) {
        AfxMessageBox(IDS_NO_SPACE_ON_TARGET, MB_ICONHAND);
        return std::nullopt;
    }

    ValidatedRange range;
    range.inputPath = request.m_strInputFile;
    range.outputPath = request.m_strOutputFile;
    range.mode = request.m_nMode;
    range.start = start;
    range.length = length;
    range.outputStream = request.m_hOutputStream;
    range.noClobber = request.m_bNoClobber;
    return range;
}
