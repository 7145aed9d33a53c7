// Objects for the controls of dialog templates, and the hints (tooltips) of controls.
#pragma once

#include <string>
#include <vector>

#include "Wnd.h"

class CButton : public CWnd {
public:
    // BM_SETIMAGE with IMAGE_ICON: a button with BS_ICON shows the icon instead of its text.
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
    // BM_SETCHECK / BM_GETCHECK for radio buttons.
    void SetCheck(int nCheck);
    int GetCheck() const;
};

class CEdit : public CWnd {};

class CStatic : public CWnd {};

// Hints that appear while the mouse rests on a tool window. The toolkit follows the mouse
// itself, so RelayEvent has nothing to pass on; it is there for the program's loop to call.
class CToolTipCtrl {
public:
    CToolTipCtrl() = default;
    CToolTipCtrl(const CToolTipCtrl&) = delete;
    CToolTipCtrl& operator=(const CToolTipCtrl&) = delete;
    ~CToolTipCtrl();

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // While active, each tool shows its hint; while inactive, none does.
    void Activate(BOOL bActivate);
    // The tool is the whole window; its hint is string nIDText of the string table.
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, const char* text, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void RelayEvent(MSG* pMsg);
    // A tool's hint changed (the place under the pointer of a map): shown from now on, also
    // while it is up; an empty hint shows none.
    void UpdateTipText(const char* text, CWnd* pWnd, UINT_PTR nIDTool = 0);
    // The hint of a tool, empty when the window is no tool.
    void GetText(std::string& text, CWnd* pWnd, UINT_PTR nIDTool = 0) const;

private:
    struct Tool {
        HWND window;
        std::string text;
    };
    void ApplyHints() const;

    CWnd* m_pOwner = nullptr;
    bool m_bActive = false;
    std::vector<Tool> m_tools;
};
