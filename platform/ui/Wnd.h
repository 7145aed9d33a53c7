// Command targets and windows. A CWnd is the program's object for one window; messages sent to
// the window go through the object's message map, and what the map does not handle gets the
// window's default processing (DefWindowProc).
#pragma once

#include <string>

#include "MessageMap.h"
#include "UiTypes.h"
#include "WindowServices.h"

class CMenu;

// Anything that can receive commands through a message map.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Looks the command up in the message maps and runs its handler; FALSE when none handles it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of the map chain that handles `message` (and for WM_COMMAND, the
    // notification code and id), or nullptr.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT nCode, UINT nID) const;
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    // A window that still exists is destroyed with its object; a control that the object was
    // bound to (DDX_Control, SubclassWindow) goes back to the layer instead.
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object of a window: the one bound to it, or the layer's own for a control that no
    // program object is bound to. nullptr only for a handle that names no live window.
    static CWnd* FromHandle(HWND hWnd);
    // Only an object that the program bound to the window (or created it with), else nullptr.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Binds this object to an existing window: from now on the window's messages go through
    // this object's message map. Fails when the object already has a window. An object that
    // paints itself (its message map handles WM_PAINT) bound to a control of a dialog template
    // gets a window of its own in the control's place, with the control's id, rectangle, style,
    // class name and tab position; the control goes.
    virtual BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    virtual BOOL DestroyWindow();

    // Creates a child window of a registered window class (WindowClasses.h) with this object
    // bound to it from its first message on. PreCreateWindow may change the creation values
    // first; FALSE from it, or a class that refuses, and no window is made.
    virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // The whole client area is painted again at the next WM_PAINT (InvalidateRect).
    void Invalidate(BOOL bErase = TRUE);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message; it passes PreTranslateMessage and then the message map once the
    // program's loop gets to it. Messages for a window destroyed in between are dropped.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Called for every input message (keys, characters, mouse) and posted message before it is
    // dispatched: first for the window it is meant for, then for each of its parents up to the
    // top-level window. TRUE means the message was used and goes no further.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    int GetDlgCtrlID() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    CWnd* GetDlgItem(int nID) const;
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;

    void SetWindowText(const char* text);
    void GetWindowText(std::string& text) const;
    int GetWindowTextLength() const;

    // Screen coordinates, frame included. A top-level window's frame is the window manager's,
    // whose size the program cannot know before the window shows (and which changes with the
    // desktop's theme): its rectangle is its client area, so that sizes read before and after
    // it showed can be given back to MoveWindow and mean the same.
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ScreenToClient(LPPOINT point) const;
    // Children: in the parent's client coordinates; top-level windows: their client area on the
    // screen, as GetWindowRect tells it. A top-level window without a sizing frame
    // (WS_THICKFRAME) takes the new size and the user still cannot change it. One with a sizing
    // frame takes it too; the user can make it larger but not smaller than its template, and in
    // a direction where the program made it smaller (a folded panel) not change it at all.
    void MoveWindow(int x, int y, int width, int height, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL bRepaint = TRUE);

    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;

    CWnd* SetFocus();
    static CWnd* GetFocus();
    // The control that Tab (Shift+Tab with bPrevious) moves the focus to from pWndCtl, among this
    // dialog's controls: the next (previous) visible, enabled control with WS_TABSTOP in template
    // order, wrapping round; pWndCtl itself when it is the only one. pWndCtl may lack WS_TABSTOP
    // (a radio button); without it the search starts at the first (last) control. nullptr when no
    // control qualifies or this window is no dialog.
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;

    // WM_SETICON / WM_GETICON: the caption bar, the task bar and the window switcher show it.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;

    // The window's system menu, which the layer shows on a right-click into the window's free
    // area and on Alt+Space. It starts with "Close"; the program may append entries, whose
    // choice sends WM_SYSCOMMAND with their id. With bRevert the appended entries are removed
    // and nullptr is returned.
    CMenu* GetSystemMenu(BOOL bRevert);

protected:
    friend struct WindowAccess;

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // What the system does with a message that no message map handled.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled.
    LRESULT Default();
    // Called after the window is gone and m_hWnd is null.
    virtual void PostNcDestroy();

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnClose();

    DECLARE_MESSAGE_MAP()
};

// The layer's entry to the protected message handling of a window object.
struct WindowAccess {
    static LRESULT CallWindowProc(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam);
    static void NotifyDestroyed(CWnd* window);
};

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL IsWindow(HWND hWnd);
