// Message boxes, string loading and the wait cursor, through their sinks.
#include "Messages.h"

#include <cstdio>

#include "ProgramResources.h"

namespace {

// Passes message boxes and wait cursor calls on to the installed sinks, and builds message texts
// from the program's string table. The message box pointer always names a sink, at first the
// standard error one defined here, while the wait cursor pointer may be null and its calls then do
// nothing. Texts asked for by number go through AfxLoadString to FindProgramString, so the
// program's lookups must be registered before such a text can be found. Sinks are held by plain
// pointer and not owned: one must live for as long as it is installed.
class StandardErrorMessageBoxes : public IMessageBoxSink {
public:
    // Nobody is there to answer a question: it gets the answer that changes nothing.
    int ShowMessageBox(const std::string& text, UINT type, UINT) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        // The mask drops icon and default button flags: MB_YESNO | MB_ICONQUESTION is 0x24, and
        // 0x24 & 0x0F leaves 4, MB_YESNO.
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    }
    int ShowMessageBoxWithDetail(const std::string& text, const std::string& detail, UINT type,
                                 UINT stringId) override {
        const int answer = ShowMessageBox(text, type, stringId);
        std::fprintf(stderr, "%s\n", detail.c_str());
        return answer;
    }
};

StandardErrorMessageBoxes g_standardErrorMessageBoxes;
IMessageBoxSink* g_messageBoxSink = &g_standardErrorMessageBoxes;
IWaitCursorSink* g_waitCursorSink = nullptr;

}  // namespace

IMessageBoxSink* SetMessageBoxSink(IMessageBoxSink* sink) {
    IMessageBoxSink* previous = g_messageBoxSink;
    g_messageBoxSink = sink != nullptr ? sink : &g_standardErrorMessageBoxes;
    return previous;
}

int AfxMessageBox(const char* text, UINT type, UINT) {
    return g_messageBoxSink->ShowMessageBox(text, type, 0);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT) {
    std::string text;
    // The result is not checked: for an unknown number the box still appears, with an empty text,
    // and the sink still receives the number.
    AfxLoadString(idPrompt, text);
    return g_messageBoxSink->ShowMessageBox(text, type, idPrompt);
}

int MessageBoxWithDetail(const std::string& text, const std::string& detail, UINT type, UINT stringId) {
    if (detail.empty()) return g_messageBoxSink->ShowMessageBox(text, type, stringId);
    return g_messageBoxSink->ShowMessageBoxWithDetail(text, detail, type, stringId);
}

BOOL AfxLoadString(UINT id, std::string& target) {
    const char* text = FindProgramString(id);
    // A std::string cannot be assigned from a null pointer, hence the "" for a missing string.
    target = text != nullptr ? text : "";
    return text != nullptr ? TRUE : FALSE;
}

std::string GroupedDecimal(ULONGLONG value) {
    std::string digits = std::to_string(value);
    // Working from the right keeps the positions still to come valid: "1234567" becomes "1234,567"
    // at 7, then "1,234,567" at 4. Stopping at 3 avoids a leading comma in "123".
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string FormatProgramString(UINT id, const std::vector<std::string>& values) {
    std::string format;
    AfxLoadString(id, format);
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Only one digit is read, so "%12" is the first value followed by "2". A '%' at the very
        // end is copied as it is.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9' &&
            static_cast<std::size_t>(format[i + 1] - '1') < values.size()) {
            text += values[static_cast<std::size_t>(format[i + 1] - '1')];
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

void AfxFormatString1(std::string& target, UINT idString, const char* text1) {
    // A std::string is made from text1, so it must not be null.
    target = FormatProgramString(idString, {text1});
}

IWaitCursorSink* SetWaitCursorSink(IWaitCursorSink* sink) {
    IWaitCursorSink* previous = g_waitCursorSink;
    g_waitCursorSink = sink;
    return previous;
}

void BeginWaitCursor() {
    if (g_waitCursorSink != nullptr) g_waitCursorSink->BeginWaitCursor();
}

void EndWaitCursor() {
    if (g_waitCursorSink != nullptr) g_waitCursorSink->EndWaitCursor();
}

WaitCursorScope::~WaitCursorScope() {
    if (m_bBegun) EndWaitCursor();
}

void WaitCursorScope::Begin() {
    // A repeated Begin does nothing, so that the single EndWaitCursor in the destructor matches
    // it.
    if (m_bBegun) return;
    BeginWaitCursor();
    m_bBegun = true;
}
