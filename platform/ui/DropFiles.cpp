// Dropped files: the toolkit's file drop target on a window and its controls, turned into
// WM_DROPFILES for the window that accepts them.
#include "DropFiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/dnd.h>

#include "Layer.h"

struct HDROP__ {
    std::vector<std::string> files;
    POINT point;
};

namespace {

// Whether the window's top-level window lies under a modal one (a dialog, a message box, a file
// chooser) that was opened above it. The toolkit's grab keeps the mouse away from such a window,
// but not a drag from another program.
bool UnderModalWindow(wxWindow* window) {
    const wxWindow* topLevel = wxGetTopLevelParent(window);
    for (auto node = wxTopLevelWindows.GetLast(); node != nullptr; node = node->GetPrevious()) {
        auto* dialog = wxDynamicCast(node->GetData(), wxDialog);
        if (dialog != nullptr && dialog->IsModal()) return dialog != topLevel;
    }
    return false;
}

class FileDropTarget : public wxFileDropTarget {
public:
    FileDropTarget(wxWindow* accepting, wxWindow* over) : m_accepting(accepting), m_over(over) {}

    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult defaultResult) override {
        return Takes() ? defaultResult : wxDragNone;
    }

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& fileNames) override {
        if (!Takes() || fileNames.empty()) return false;
        HDROP__ drop;
        for (const wxString& name : fileNames) drop.files.emplace_back(name.fn_str());
        // From the window the files fell on to the one that accepts them.
        drop.point = POINT{x, y};
        CWnd::FromHandle(layer::ToHandle(m_over))->ClientToScreen(&drop.point);
        CWnd::FromHandle(layer::ToHandle(m_accepting))->ScreenToClient(&drop.point);
        layer::DispatchFromToolkit(layer::ToHandle(m_accepting), WM_DROPFILES,
                                   reinterpret_cast<WPARAM>(&drop));
        return true;
    }

private:
    bool Takes() const { return m_accepting->IsEnabled() && !UnderModalWindow(m_accepting); }

    wxWindow* m_accepting;
    wxWindow* m_over;
};

// Puts a drop target for `accepting` on `window` and on each of its descendants that the layer
// knows, or takes them away.
void SetDropTargets(wxWindow* accepting, wxWindow* window, bool accept) {
    if (layer::FindRecord(window) == nullptr) return;
    window->SetDropTarget(accept ? new FileDropTarget(accepting, window) : nullptr);
    for (wxWindow* child : window->GetChildren()) SetDropTargets(accepting, child, accept);
}

}  // namespace

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    if (wxWindow* window = layer::ToWindow(hWnd)) SetDropTargets(window, window, fAccept != FALSE);
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch) {
    if (iFile == 0xFFFFFFFF) return static_cast<UINT>(hDrop->files.size());
    if (iFile >= hDrop->files.size()) return 0;
    const std::string& file = hDrop->files[iFile];
    if (lpszFile != nullptr && cch > 0) {
        const std::size_t length = std::min<std::size_t>(file.size(), cch - 1);
        file.copy(lpszFile, length);
        lpszFile[length] = '\0';
    }
    return static_cast<UINT>(file.size());
}

BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
    *lppt = hDrop->point;
    return TRUE;
}

void DragFinish(HDROP) {}
