// Validation of the range request: the tests before any file is opened.
#include "RangeRequest.h"

#include <cwchar>
#include <cwctype>

#include "Files.h"
#include "Messages.h"
#include "Paths.h"
#include "Resource.h"

namespace {

// Decodes one character of the locale's multibyte encoding; a byte that does not start a valid
// character stands for itself.
wint_t NextCharacter(const std::string& text, std::size_t& position, std::mbstate_t& state) {
    wchar_t character = 0;
    const std::size_t used =
        std::mbrtowc(&character, text.data() + position, text.size() - position, &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || used == 0) {
        state = std::mbstate_t();
        return static_cast<unsigned char>(text[position++]);
    }
    position += used;
    return static_cast<wint_t>(character);
}

// Whole texts equal without regard to letter case; a multibyte character counts as one.
bool EqualIgnoringCase(const std::string& left, const std::string& right) {
    std::mbstate_t leftState{}, rightState{};
    std::size_t leftPosition = 0, rightPosition = 0;
    while (leftPosition < left.size() && rightPosition < right.size()) {
        const wint_t a = NextCharacter(left, leftPosition, leftState);
        const wint_t b = NextCharacter(right, rightPosition, rightState);
        if (a != b && std::towlower(a) != std::towlower(b)) return false;
    }
    return leftPosition == left.size() && rightPosition == right.size();
}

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
    // A stream is no file: it has no name to compare, complete or count free space for.
    const bool toStream = request.m_hOutputStream != INVALID_HANDLE_VALUE;
    if (!toStream && EqualIgnoringCase(request.m_strInputFile, request.m_strOutputFile)) {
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
        // In two's complement: the end address of the largest value with start 0 gives a
        // length that reads as negative and is refused below.
        length = static_cast<LONGLONG>(static_cast<ULONGLONG>(end) - static_cast<ULONGLONG>(start) + 1);
    }
    if (length <= 0) {
        AfxMessageBox(IDS_ZERO_LENGTH, MB_ICONEXCLAMATION);
        return std::nullopt;
    }

    if (!toStream && !PathIsNetworkPathA(request.m_strOutputFile.c_str()) &&
        !HasEnoughFreeSpace(PathGetDrivePart(request.m_strOutputFile), static_cast<ULONGLONG>(length))) {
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
    return range;
}
