// Test support: sinks that answer the file choosers, popup menus and links of the window layer
// instead of the desktop, and note what they were asked. Each installs itself while it lives.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "FileDialog.h"
#include "HyperLink.h"
#include "Menu.h"

namespace testsupport {

// Answers the file choosers from a list (an empty answer cancels; so does an empty list), and
// notes what each one was asked.
class ScriptedFileDialogs : public IFileDialogSink {
public:
    ScriptedFileDialogs() { m_previous = SetFileDialogSink(this); }
    ~ScriptedFileDialogs() override { SetFileDialogSink(m_previous); }

    void Choose(const std::string& path) { m_answers.push_back(path); }
    void Cancel() { m_answers.push_back(std::string()); }

    int RunFileDialog(const FileDialogRequest& request, std::string& path) override {
        requests.push_back(request);
        if (m_answers.empty()) return IDCANCEL;
        const std::string answer = m_answers.front();
        m_answers.pop_front();
        if (answer.empty()) return IDCANCEL;
        path = answer;
        return IDOK;
    }

    std::vector<FileDialogRequest> requests;

private:
    std::deque<std::string> m_answers;
    IFileDialogSink* m_previous = nullptr;
};

// Chooses the same entry of every popup menu (0: none), and notes what the last menu offered,
// where and for whom.
class RecordingPopupMenus : public IPopupMenuSink {
public:
    explicit RecordingPopupMenus(UINT choice = 0) : m_choice(choice) {
        m_previous = SetPopupMenuSink(this);
    }
    ~RecordingPopupMenus() override { SetPopupMenuSink(m_previous); }

    UINT TrackPopupMenu(const CMenu& menu, POINT screenPoint, CWnd* pOwner) override {
        ++shown;
        items = menu.Items();
        point = screenPoint;
        owner = pOwner;
        return m_choice;
    }

    // The texts of the last menu's items, separators as empty texts.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const CMenu::Item& item : items) texts.push_back(item.text);
        return texts;
    }

    int shown = 0;
    std::vector<CMenu::Item> items;
    POINT point{0, 0};
    CWnd* owner = nullptr;

private:
    UINT m_choice;
    IPopupMenuSink* m_previous = nullptr;
};

// Opens every address, or, given a reason, none, and notes the addresses and warning sounds.
class RecordingLinks : public IHyperLinkSink {
public:
    explicit RecordingLinks(std::string failure = std::string()) : m_failure(std::move(failure)) {
        m_previous = SetHyperLinkSink(this);
    }
    ~RecordingLinks() override { SetHyperLinkSink(m_previous); }

    bool OpenAddress(const std::string& address, std::string& reason) override {
        opened.push_back(address);
        if (m_failure.empty()) return true;
        reason = m_failure;
        return false;
    }
    void WarningBeep() override { ++beeps; }

    std::vector<std::string> opened;
    int beeps = 0;

private:
    std::string m_failure;
    IHyperLinkSink* m_previous = nullptr;
};

}  // namespace testsupport
