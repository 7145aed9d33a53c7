// Test support: sinks that record the message boxes and the wait cursor instead of showing them,
// and a dialog that holds a range request without any window.
#pragma once

#include <string>
#include <vector>

#include "Messages.h"

namespace testsupport {

struct ShownMessage {
    UINT stringId;  // 0 for a text shown as it is
    std::string text;
    UINT type;
    int waitCursorDepth;  // how many wait cursors were showing at that moment
    std::string detail;   // the secondary text below the message, or empty
};

class RecordingWaitCursor : public IWaitCursorSink {
public:
    RecordingWaitCursor() { m_previous = SetWaitCursorSink(this); }
    ~RecordingWaitCursor() override { SetWaitCursorSink(m_previous); }
    void BeginWaitCursor() override { ++depth; ++begun; }
    void EndWaitCursor() override { --depth; }

    int depth = 0;
    int begun = 0;

private:
    IWaitCursorSink* m_previous = nullptr;
};

class RecordingMessages : public IMessageBoxSink {
public:
    explicit RecordingMessages(const RecordingWaitCursor* waitCursor = nullptr) : m_waitCursor(waitCursor) {
        m_previous = SetMessageBoxSink(this);
    }
    ~RecordingMessages() override { SetMessageBoxSink(m_previous); }

    int ShowMessageBox(const std::string& text, UINT type, UINT stringId) override {
        return ShowMessageBoxWithDetail(text, std::string(), type, stringId);
    }
    int ShowMessageBoxWithDetail(const std::string& text, const std::string& detail, UINT type,
                                 UINT stringId) override {
        shown.push_back({stringId, text, type, m_waitCursor != nullptr ? m_waitCursor->depth : 0, detail});
        return (type & MB_TYPEMASK) == MB_YESNO ? questionAnswer : IDOK;
    }

    // The answer to every question (a box with Yes and No): No unless a test says Yes.
    int questionAnswer = IDNO;

    // The string numbers of the messages, in order (0 for a text shown as it is).
    std::vector<UINT> Ids() const {
        std::vector<UINT> ids;
        for (const ShownMessage& message : shown) ids.push_back(message.stringId);
        return ids;
    }

    std::vector<ShownMessage> shown;

private:
    IMessageBoxSink* m_previous = nullptr;
    const RecordingWaitCursor* m_waitCursor = nullptr;
};

}  // namespace testsupport
