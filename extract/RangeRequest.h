// The range request of the Proceed command and its validation.
#pragma once

#include <optional>
#include <string>

#include "Win32Types.h"

// The values of the main dialog that the Proceed command works on.
struct RangeRequest {
    std::string m_strInputFile;
    std::string m_strOutputFile;
    int m_nMode = 0;  // 0 Copy, 1 Cut
    std::string m_strStart;
    std::string m_strEnd;
    int m_nEndKind = 0;  // 0 m_strEnd is the range's last byte, 1 it is the range's length
    // kelto-cli's "-": an open stream (its standard output) that takes the range instead of an
    // output file. Copy only. m_strOutputFile is then only the name the messages give; it is not
    // completed, compared with the input, checked for free space, locked or emptied.
    HANDLE m_hOutputStream = INVALID_HANDLE_VALUE;
    // kelto-cli's --no-clobber: the output file is only ever created, never replaced; one that
    // exists is refused (134) before anything is written.
    bool m_bNoClobber = false;
};

enum { kModeCopy = 0, kModeCut = 1 };
enum { kEndAddress = 0, kEndOffset = 1 };

// A request that passed every test, ready to be carried out.
struct ValidatedRange {
    std::string inputPath;
    std::string outputPath;
    int mode = kModeCopy;
    LONGLONG start = 0;   // 0 or greater
    LONGLONG length = 0;  // greater than 0; may still reach beyond the end of the input file
    HANDLE outputStream = INVALID_HANDLE_VALUE;  // see RangeRequest::m_hOutputStream
    bool noClobber = false;                      // see RangeRequest::m_bNoClobber
};

// What range extraction needs of the dialog it works for: the exchange of the request's
// values with the controls, and the work text that holds the success message.
class IExtractDialog {
public:
    virtual ~IExtractDialog() = default;
    virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE) = 0;
    virtual std::string& WorkText() = 0;
    // An address with text after its number (146, `question`): true goes on with the number
    // read. A caller that has told the user already, or cannot ask, goes on.
    virtual bool ConfirmNumberRead(const std::string& question) {
        (void)question;
        return true;
    }
};

// The number that the conversion reads from an address that has text other than blanks after
// it ("0x1O0" is read as 0x1, "12abc" as 12), as the user should see it: "0x1 (1)", "12". Empty
// when the text holds no number, or nothing but blanks after it.
std::string NumberReadBeforeText(const std::string& text);

// Tests the request in a fixed order and completes bare file names with the current directory
// (showing them in the dialog). The first failing test shows its message box and yields nothing.
std::optional<ValidatedRange> ValidateRangeRequest(RangeRequest& request, IExtractDialog& dialog);

// True when the folder `drive` (see PathGetDrivePart) has at least `bytes` free bytes for the
// calling user; false also when its free space cannot be queried.
bool HasEnoughFreeSpace(const std::string& drive, ULONGLONG bytes);
