// Message boxes, string loading and the wait cursor. Each goes through a small replaceable sink:
// the GUI shows real message boxes and a busy cursor, the command line prints, tests record.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

// Receives every message box the program shows. `stringId` is the string number the text was
// loaded from, or 0 for a text shown as it is. `type` holds the flags as the caller passed them
// (a box whose flags name no icon is shown with the exclamation icon). A box with MB_YESNO asks
// a question and yields IDYES or IDNO (No is the default button with MB_DEFBUTTON2); every
// other box has one OK button and yields IDOK.
class IMessageBoxSink {
public:
    virtual ~IMessageBoxSink() = default;
    virtual int ShowMessageBox(const std::string& text, UINT type, UINT stringId) = 0;
    // A box with a secondary text below its message, such as the system's reason for a failure.
    // A sink that shows no secondary text shows the message alone.
    virtual int ShowMessageBoxWithDetail(const std::string& text, const std::string&, UINT type, UINT stringId) {
        return ShowMessageBox(text, type, stringId);
    }
};

// Installs the sink for message boxes; returns the previous one. Null restores the default,
// which writes the text to standard error.
IMessageBoxSink* SetMessageBoxSink(IMessageBoxSink* sink);

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
// A message box with `detail` as its secondary text; `stringId` names what `text` was made from
// (0 for none). An empty detail gives an ordinary box.
int MessageBoxWithDetail(const std::string& text, const std::string& detail, UINT type, UINT stringId = 0);

// Loads string `id` of the string table into `target`; FALSE (and `target` emptied) when the
// table holds no such string.
BOOL AfxLoadString(UINT id, std::string& target);

// String `id` of the string table with each "%1" to "%9" replaced by `values[0]` to `values[8]`,
// in one pass (a value's own text is never replaced again). A mark without a value stays as it
// stands.
std::string FormatProgramString(UINT id, const std::vector<std::string>& values);

// A count with its digits in groups of three, as the program's messages write counts: "13,600".
std::string GroupedDecimal(ULONGLONG value);

// `target` becomes string `idString` with each "%1" replaced by `text1`.
void AfxFormatString1(std::string& target, UINT idString, const char* text1);

class IWaitCursorSink {
public:
    virtual ~IWaitCursorSink() = default;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// Installs the sink for the wait cursor; returns the previous one. Null: the cursor is not shown.
IWaitCursorSink* SetWaitCursorSink(IWaitCursorSink* sink);

void BeginWaitCursor();
void EndWaitCursor();

// Shows the wait cursor from Begin() until the scope ends, on every way out.
class WaitCursorScope {
public:
    WaitCursorScope() = default;
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
    ~WaitCursorScope();
    void Begin();

private:
    bool m_bBegun = false;
};
