// Command targets and windows (Wnd.h): the registry that ties toolkit windows to program objects,
// message maps, creation through an object, sending and posting, and the default processing of
// messages.
#include <algorithm>
#include <unordered_map>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "Controls.h"
#include "CustomWindow.h"
#include "ListCtrl.h"
#include "Layer.h"
#include "Messages.h"

namespace layer {
namespace {

// A window's address is its key and, cast, its handle. The records are held through unique_ptr, so
// a WindowRecord pointer stays good while other windows are added or removed, until the record
// itself is erased.
std::unordered_map<const wxWindow*, std::unique_ptr<WindowRecord>>& Records() {
    static std::unordered_map<const wxWindow*, std::unique_ptr<WindowRecord>> records;
    return records;
}

// The message being handled, for Default(); handlers may send further messages, so a stack.
struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// CallWindowProc pushes an entry for the length of one WindowProc call, so while a handler runs,
// and after each message it sends has returned, the last entry is that handler's own message.
std::vector<CurrentMessage>& MessageStack() {
    static std::vector<CurrentMessage> stack;
    return stack;
}

// Picks the object that stands for a control until the program binds its own. It is not tied to a
// window yet; RegisterWindow fills in m_hWnd.
std::unique_ptr<CWnd> MakeWrapper(WindowKind kind) {
    switch (kind) {
        case WindowKind::PushButton:
        case WindowKind::RadioButton:
        case WindowKind::GroupBox:
            return std::make_unique<CButton>();
        case WindowKind::Edit:
            return std::make_unique<CEdit>();
        case WindowKind::Static:
        case WindowKind::Frame:
            return std::make_unique<CStatic>();
        case WindowKind::ListView:
            return std::make_unique<CListCtrl>();
        case WindowKind::TopLevel:
        case WindowKind::Custom:
            break;
    }
    return std::make_unique<CWnd>();
}

}  // namespace

HWND ToHandle(const wxWindow* window) {
    return reinterpret_cast<HWND>(const_cast<wxWindow*>(window));
}

// The handle serves as a lookup key before anything is read through it, so a handle whose window
// has been forgotten yields nullptr instead of touching freed memory.
wxWindow* ToWindow(HWND hWnd) {
    if (hWnd == nullptr) return nullptr;
    auto found = Records().find(reinterpret_cast<const wxWindow*>(hWnd));
    return found != Records().end() ? found->second->window : nullptr;
}

WindowRecord* FindRecord(const wxWindow* window) {
    if (window == nullptr) return nullptr;
    auto found = Records().find(window);
    return found != Records().end() ? found->second.get() : nullptr;
}

WindowRecord* FindRecord(HWND hWnd) { return FindRecord(reinterpret_cast<const wxWindow*>(hWnd)); }

// Focus may sit in an inner toolkit window that has no record of its own, so the search climbs
// from the window itself to the nearest registered one. It ends at the top-level window and does
// not go on into that window's owner.
WindowRecord* FindRecordOrAncestor(const wxWindow* window) {
    for (const wxWindow* current = window; current != nullptr; current = current->GetParent()) {
        if (WindowRecord* record = FindRecord(current)) return record;
        if (current->IsTopLevel()) break;
    }
    return nullptr;
}

WindowRecord& RegisterWindow(wxWindow* window, WindowKind kind, int id, DWORD style,
                             DWORD exStyle, const std::string& text) {
    auto record = std::make_unique<WindowRecord>();
    record->window = window;
    record->kind = kind;
    record->id = id;
    record->style = style;
    record->exStyle = exStyle;
    record->text = text;
    switch (kind) {
        case WindowKind::TopLevel: record->className = "Dialog"; break;
        case WindowKind::Edit: record->className = "Edit"; break;
        case WindowKind::PushButton:
        case WindowKind::RadioButton:
        case WindowKind::GroupBox: record->className = "Button"; break;
        case WindowKind::Static:
        case WindowKind::Frame: record->className = "Static"; break;
        case WindowKind::ListView: record->className = "SysListView32"; break;
        case WindowKind::Custom: break;
    }
    // A control is bound to its wrapper from the start, so FromHandle finds an object for it at
    // once. A top-level window gets no wrapper; its record has no wrapper to fall back on when an
    // object is unbound.
    if (kind != WindowKind::TopLevel) {
        record->wrapper = MakeWrapper(kind);
        record->wrapper->m_hWnd = ToHandle(window);
        record->object = record->wrapper.get();
    }
    // Destroy events travel up to parent windows, so a child's event arrives here too. Without the
    // comparison, the end of one child would make its parent's whole tree be forgotten. Skip lets
    // the toolkit's other handlers see the event.
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == window) ForgetWindowTree(window);
        event.Skip();
    });
    // The reference is taken before the move, which leaves the local pointer empty. It stays valid
    // until the window is forgotten.
    WindowRecord& result = *record;
    Records()[window] = std::move(record);
    return result;
}

// Unbinds a window and everything below it, children first, so that a parent still has its record
// while its children go. Top-level children are left to their own destruction. A second call for
// the same window finds no record and returns, which matters because DestroyWindow calls this
// before the toolkit's destroy event does.
void ForgetWindowTree(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsTopLevel()) ForgetWindowTree(child);
    }
    auto found = Records().find(window);
    if (found == Records().end()) return;
    // A window of the program's own class hears of its end while it still has its object.
    if (found->second->kind == WindowKind::Custom) {
        DispatchFromToolkit(ToHandle(window), WM_DESTROY);
        // The WM_DESTROY handler can run any program code, including code that adds or erases
        // records, so the earlier iterator cannot be trusted and the record is looked up again.
        found = Records().find(window);
        if (found == Records().end()) return;
    }
    // The record leaves the map before the object is told, so lookups made from PostNcDestroy no
    // longer find the window. The local pointer keeps the wrapper alive until the end of this
    // function.
    std::unique_ptr<WindowRecord> record = std::move(found->second);
    Records().erase(found);
    const HWND handle = ToHandle(window);
    // With m_hWnd cleared, the wrapper's destructor returns at its first test and does not try to
    // destroy or unbind the window again.
    if (record->wrapper) record->wrapper->m_hWnd = nullptr;
    if (record->object != nullptr && record->object != record->wrapper.get() &&
        record->object->m_hWnd == handle) {
        // The handle is cleared before the notification, and the object is not touched after it,
        // so an override of PostNcDestroy may delete the object.
        record->object->m_hWnd = nullptr;
        WindowAccess::NotifyDestroyed(record->object);
    }
}

wxString ToWx(const std::string& text) {
    // FromUTF8 returns an empty string for invalid input, so an empty result from a text that is
    // not empty marks the failure. ISO 8859-1 has a character for each byte value, so the second
    // conversion can take any bytes: a lone 0xE9 becomes é.
    wxString result = wxString::FromUTF8(text.data(), text.size());
    // A text that is not UTF-8 (a file name in another encoding) is shown byte by byte.
    if (result.empty() && !text.empty()) result = wxString(text.data(), wxConvISO8859_1, text.size());
    return result;
}

std::string FromWx(const wxString& text) { return text.utf8_string(); }

// Standard exceptions from program handlers are stopped here and shown, so that they do not unwind
// through the toolkit's event code; the message then counts as answered with 0. The bad_alloc
// handler has to come first, because the general one would match it too.
LRESULT DispatchFromToolkit(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* object = CWnd::FromHandle(hWnd);
    if (object == nullptr) return 0;
    try {
        return WindowAccess::CallWindowProc(object, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        AfxMessageBox("Out of memory.", MB_ICONHAND);
    } catch (const std::exception& failure) {
        AfxMessageBox(failure.what(), MB_ICONHAND);
    }
    return 0;
}

// Offers the message to the target's object, then to each parent's up to the top-level window,
// until one returns TRUE. Windows without a record or an object are passed over. A standard
// exception also ends the walk with true, so the message is not dispatched after its translation
// failed.
bool PreTranslateThroughTree(MSG& msg) {
    try {
        for (wxWindow* current = ToWindow(msg.hwnd); current != nullptr;
             current = current->GetParent()) {
            WindowRecord* record = FindRecord(current);
            if (record != nullptr && record->object != nullptr &&
                record->object->PreTranslateMessage(&msg)) {
                return true;
            }
            if (current->IsTopLevel()) break;
        }
    } catch (const std::exception& failure) {
        AfxMessageBox(failure.what(), MB_ICONHAND);
        return true;
    }
    return false;
}

}  // namespace layer

namespace layer {

// For a child of a window that is not shown yet, each step turns the point into one in the
// parent's client area. A child at (10, 20) with no client offset turns (3, 4) into (13, 24); the
// recursion ends at the top-level window, whose client origin is added.
wxPoint ClientPointOnScreen(const wxWindow* window, const wxPoint& point) {
    if (window == nullptr) return point;
    if (window->IsTopLevel()) return TopLevelClientOrigin(window) + point;
    const wxWindow* topLevel = wxGetTopLevelParent(const_cast<wxWindow*>(window));
    if (topLevel != nullptr && topLevel->IsShown()) return window->ClientToScreen(point);
    // Not shown yet: through the parents' client areas, with the child's own client offset.
    return ClientPointOnScreen(window->GetParent(),
                               window->GetPosition() + window->GetClientAreaOrigin() + point);
}

}  // namespace layer

using layer::FindRecord;
using layer::ToHandle;
using layer::ToWindow;
using layer::WindowKind;
using layer::WindowRecord;

// ---------------------------------------------------------------------------------------------
// CCmdTarget

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The entry with a null handler ends the table; FindMessageEntry stops on it. The null base
    // map in the next line ends the chain in the same way.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, entries};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived class's map first and then its bases, so a derived entry hides a base
// entry for the same message. Commands and notifications must also match the code and fall in the
// id range, ends included: an entry for 100 to 110 takes 105. For other messages the code and id
// are ignored.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT nCode, UINT nID) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn != nullptr; ++entry) {
            if (entry->nMessage != message) continue;
            if (message != WM_COMMAND && message != WM_NOTIFY) return entry;
            if (entry->nCode == nCode && entry->nID <= nID && nID <= entry->nLastID) return entry;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (entry == nullptr) return FALSE;
    LRESULT result = 0;
    // The id goes into the low word and the code into the high word, the layout OnCommand takes
    // apart. The handler's result is dropped: TRUE says that a handler was found, not what it
    // returned.
    entry->pfn(this, MAKEWPARAM(nID, static_cast<UINT>(nCode)), 0, &result);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
    // A window whose record has a wrapper is handed back to it; one without is destroyed. In a
    // destructor virtual calls reach CWnd's own versions, so an override of DestroyWindow or
    // PostNcDestroy in a derived class does not run from here.
    if (m_hWnd == nullptr) return;
    WindowRecord* record = FindRecord(m_hWnd);
    if (record != nullptr && record->object == this) {
        if (record->wrapper) {
            UnsubclassWindow();
        } else {
            DestroyWindow();
        }
    }
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    WindowRecord* record = FindRecord(hWnd);
    return record != nullptr ? record->object : nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    WindowRecord* record = FindRecord(hWnd);
    // Both pointers are null for a window with neither object nor wrapper, so this comparison
    // covers that case as well.
    if (record == nullptr || record->object == record->wrapper.get()) return nullptr;
    return record->object;
}

// A window still held by its wrapper counts as free, while one bound to another program object is
// refused. The wrapper stays in the record, ready for UnsubclassWindow to put back.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    WindowRecord* record = FindRecord(hWnd);
    if (record == nullptr || m_hWnd != nullptr) return FALSE;
    if (record->object != nullptr && record->object != record->wrapper.get()) return FALSE;
    // Native controls draw themselves, so an object with a WM_PAINT entry needs a custom window in
    // the control's place. The caller's handle then names the replaced control; m_hWnd holds the
    // new one.
    if (record->kind != WindowKind::Custom && record->kind != WindowKind::TopLevel &&
        FindMessageEntry(WM_PAINT, 0, 0) != nullptr) {
        record = FindRecord(layer::ReplaceWithCustomWindow(hWnd));
        if (record == nullptr) return FALSE;
        hWnd = ToHandle(record->window);
    }
    record->object = this;
    m_hWnd = hWnd;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    CWnd* control = pParent != nullptr ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    return control != nullptr && SubclassWindow(control->m_hWnd);
}

HWND CWnd::UnsubclassWindow() {
    WindowRecord* record = FindRecord(m_hWnd);
    if (record == nullptr || record->object != this) return nullptr;
    // For a record without a wrapper this sets the object to null, and messages from the toolkit
    // are then answered with 0 by DispatchFromToolkit.
    record->object = record->wrapper.get();
    HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::DestroyWindow() {
    wxWindow* window = ToWindow(m_hWnd);
    if (window == nullptr) return FALSE;
    // Objects are unbound and notified while the toolkit window still exists. PostNcDestroy may
    // delete this object, so the lines below work on the local window pointer and use no members.
    layer::ForgetWindowTree(window);
    // A top-level window goes when the toolkit is done with its events; it is hidden at once.
    if (window->IsTopLevel()) window->Hide();
    window->Destroy();
    return TRUE;
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, CCreateContext*) {
    if (m_hWnd != nullptr) return FALSE;
    CREATESTRUCT create{};
    create.hInstance = AfxGetInstanceHandle();
    // As usual for child windows, the menu field carries the control id. PreCreateWindow receives
    // the structure by reference, so the window is made from the values it leaves there, not from
    // the arguments.
    create.hMenu = nID;
    create.hwndParent = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    create.x = rect.left;
    create.y = rect.top;
    create.cx = rect.right - rect.left;
    create.cy = rect.bottom - rect.top;
    create.style = static_cast<LONG>(dwStyle);
    create.lpszName = lpszWindowName;
    create.lpszClass = lpszClassName;
    if (!PreCreateWindow(create)) return FALSE;
    return layer::CreateCustomWindow(create, this) != nullptr ? TRUE : FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }

// Runs the handler at once, before returning, and does not pass through PreTranslateMessage.
// Without a window the message is not handled and the answer is 0.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd == nullptr) return 0;
    return WindowAccess::CallWindowProc(this, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The default processing runs when OnWndMsg returns FALSE. A handler that wants it in addition
    // has to call Default itself.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Commands go through the virtual OnCommand and OnCmdMsg instead of straight to the map, so a
    // class can reroute them by overriding either. A handled command is answered with 0.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        // A control's notification, found by its code and the control's id.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr) return FALSE;
        const AFX_MSGMAP_ENTRY* entry =
            FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
        if (entry == nullptr) return FALSE;
        *pResult = 0;
        entry->pfn(this, wParam, lParam, pResult);
        return TRUE;
    }
    // The result is set to 0 before the handler is called, so an entry that does not write one
    // still gives a defined answer.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (entry == nullptr) return FALSE;
    *pResult = 0;
    entry->pfn(this, wParam, lParam, pResult);
    return TRUE;
}

// The low word is the id and the high word the notification code: 0x00010064 means code 1 from id
// 100.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

LRESULT CWnd::Default() {
    if (layer::MessageStack().empty()) return 0;
    // A copy, not a reference: the default processing may send further messages, and the push onto
    // the vector can move its elements.
    const layer::CurrentMessage current = layer::MessageStack().back();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

void CWnd::PostNcDestroy() {}

// The parameters are unused because Default takes the original ones from the message stack.
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }

void CWnd::OnClose() { Default(); }

namespace {

// Tells the dialog which keys a control keeps for itself. The message may be null when no
// particular key is asked about; a multi-line edit then claims all keys, since neither Enter nor
// Tab is known to be meant.
LRESULT DialogCodeOf(const WindowRecord& record, const MSG* message) {
    switch (record.kind) {
        case WindowKind::Edit: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if (record.style & ES_MULTILINE) {
                // A multi-line edit takes every key but Enter, which it leaves to the dialog's
                // default button unless it has ES_WANTRETURN, and Tab, which moves the focus on.
                const bool keyDown = message != nullptr && message->message == WM_KEYDOWN;
                const bool enter = keyDown && message->wParam == VK_RETURN;
                const bool tab = keyDown && message->wParam == VK_TAB;
                if (!tab && (!enter || (record.style & ES_WANTRETURN))) code |= DLGC_WANTALLKEYS;
            }
            return code;
        }
        case WindowKind::PushButton:
            // The mask isolates the button type, so other style bits, such as BS_ICON, do not
            // upset the comparison.
            return DLGC_BUTTON | ((record.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON
                                      ? DLGC_DEFPUSHBUTTON
                                      : DLGC_UNDEFPUSHBUTTON);
        case WindowKind::RadioButton:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case WindowKind::ListView:
            // Arrows and letters move in the list; Enter, Esc and Tab stay the dialog's.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WindowKind::Static:
        case WindowKind::Frame:
        case WindowKind::GroupBox:
            return DLGC_STATIC;
        case WindowKind::TopLevel:
        case WindowKind::Custom:
            break;
    }
    return 0;
}

void ShowButtonImage(WindowRecord& record) {
    auto* button = dynamic_cast<wxButton*>(record.window);
    if (button == nullptr) return;
    // Setting a bitmap can make the toolkit resize the button to its best size, so the size is
    // read first and restored afterwards. The margin is the total for both sides: a button 32 wide
    // leaves 22 for the image.
    const wxSize size = button->GetSize();
    // The image fits inside the button's frame and padding.
    const int margin = 10;
    button->SetBitmap(layer::IconBundleToFit(record.image, size.x - margin, size.y - margin));
    button->SetSize(size);
}

}  // namespace

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindRecord(m_hWnd);
    if (record == nullptr) return 0;
    switch (message) {
        case WM_SYSCOMMAND:
            // The system uses the low four bits of a system command for itself, so they are masked
            // off before comparing: 0xF063 is treated as 0xF060, SC_CLOSE.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Sent as a message rather than destroying the window here, so that an OnClose
                    // handler can refuse or do its own work first.
                    SendMessage(WM_CLOSE);
                    break;
                case SC_KEYMENU: {
                    POINT origin = {0, 0};
                    ClientToScreen(&origin);
                    layer::ShowSystemMenu(this, origin);
                    break;
                }
                default:
                    break;
            }
            return 0;
        case WM_CLOSE:
            // Destroying the window erases the record, so nothing may use it after this call.
            // Other kinds of window ignore the message.
            if (record->kind == WindowKind::TopLevel) DestroyWindow();
            return 0;
        case WM_SETICON: {
            if (record->kind != WindowKind::TopLevel) return 0;
            // A reference into the record, so the assignment below stores the new icon while the
            // old one is handed back to the caller. Both icons are passed on together because
            // SetIcons replaces the window's whole set.
            HICON& slot = wParam == ICON_BIG ? record->bigIcon : record->smallIcon;
            const HICON previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
            if (auto* topLevel = dynamic_cast<wxTopLevelWindow*>(record->window)) {
                topLevel->SetIcons(layer::IconBundleOf(record->bigIcon, record->smallIcon));
            }
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? record->bigIcon
                                                                : record->smallIcon);
        case BM_SETIMAGE: {
            if (record->kind != WindowKind::PushButton || wParam != IMAGE_ICON) return 0;
            const HICON previous = record->image;
            record->image = reinterpret_cast<HICON>(lParam);
            ShowButtonImage(*record);
            return reinterpret_cast<LRESULT>(previous);
        }
        case BM_GETIMAGE:
            return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(record->image) : 0;
        case BM_GETCHECK:
            if (auto* radio = dynamic_cast<wxRadioButton*>(record->window)) {
                return radio->GetValue() ? BST_CHECKED : BST_UNCHECKED;
            }
            return BST_UNCHECKED;
        case BM_SETCHECK:
            // A radio button is unchecked by checking another one of its group.
            if (auto* radio = dynamic_cast<wxRadioButton*>(record->window)) {
                if (wParam == BST_CHECKED) radio->SetValue(true);
            }
            return 0;
        case WM_GETDLGCODE:
            return DialogCodeOf(*record, reinterpret_cast<const MSG*>(lParam));
        default:
            return 0;
    }
}

int CWnd::GetDlgCtrlID() const {
    WindowRecord* record = FindRecord(m_hWnd);
    return record != nullptr ? record->id : 0;
}

DWORD CWnd::GetStyle() const {
    WindowRecord* record = FindRecord(m_hWnd);
    if (record == nullptr) return 0;
    // The stored style keeps the bits from creation, but showing and enabling change later, so
    // these two are read from the live window. IsThisEnabled leaves out the parents: a child of a
    // disabled dialog is not marked disabled itself.
    DWORD style = record->style & ~(WS_VISIBLE | WS_DISABLED);
    if (record->window->IsShown()) style |= WS_VISIBLE;
    if (!record->window->IsThisEnabled()) style |= WS_DISABLED;
    // A window scroll bar counts as shown while it takes room from the client area.
    if (const layer::CustomWindow* custom = layer::ToCustomWindow(m_hWnd)) {
        // What remains after border and client area is taken by scroll bars. With a size of 200 by
        // 100, borders of 4 in all and a client area of 179 by 96, the room is 17 by 0: a vertical
        // bar and no horizontal one.
        const wxSize room = custom->GetSize() - custom->GetWindowBorderSize() - custom->GetClientSize();
        style &= ~(WS_VSCROLL | WS_HSCROLL);
        if (room.x > 0) style |= WS_VSCROLL;
        if (room.y > 0) style |= WS_HSCROLL;
    }
    return style;
}

DWORD CWnd::GetExStyle() const {
    WindowRecord* record = FindRecord(m_hWnd);
    return record != nullptr ? record->exStyle : 0;
}

CWnd* CWnd::GetDlgItem(int nID) const {
    WindowRecord* record = FindRecord(m_hWnd);
    if (record == nullptr) return nullptr;
    // The record's own control list is searched before the direct children. With duplicate ids the
    // first match wins, and deeper descendants are not searched.
    for (wxWindow* control : record->controls) {
        WindowRecord* controlRecord = FindRecord(control);
        if (controlRecord != nullptr && controlRecord->id == nID) return controlRecord->object;
    }
    for (wxWindow* child : record->window->GetChildren()) {
        WindowRecord* childRecord = FindRecord(child);
        if (childRecord != nullptr && childRecord->id == nID) return childRecord->object;
    }
    return nullptr;
}

CWnd* CWnd::GetParent() const {
    wxWindow* window = ToWindow(m_hWnd);
    return window != nullptr ? FromHandle(ToHandle(window->GetParent())) : nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
    wxWindow* window = ToWindow(m_hWnd);
    return window != nullptr ? FromHandle(ToHandle(wxGetTopLevelParent(window))) : nullptr;
}

void CWnd::SetWindowText(const char* text) {
    WindowRecord* record = FindRecord(m_hWnd);
    if (record == nullptr) return;
    // The text is kept for each kind, also those that show none, so GetWindowText can return it. A
    // null pointer counts as an empty text.
    record->text = text != nullptr ? text : "";
    wxWindow* window = record->window;
    switch (record->kind) {
        case WindowKind::TopLevel:
            static_cast<wxTopLevelWindow*>(window)->SetTitle(layer::ToWx(record->text));
            break;
        case WindowKind::Edit:
            // As typing does, a text set tells the dialog (EN_CHANGE).
            static_cast<wxTextCtrl*>(window)->SetValue(layer::ToWx(record->text));
            break;
        case WindowKind::Static:
            layer::ApplyStaticText(*record);
            break;
        case WindowKind::PushButton:
            // A button with BS_ICON shows its image, so its text is kept in the record and not put
            // on the button.
            if (!(record->style & BS_ICON)) window->SetLabel(layer::ToWx(record->text));
            break;
        case WindowKind::RadioButton:
        case WindowKind::GroupBox:
            window->SetLabel(layer::ToWx(record->text));
            break;
        case WindowKind::Frame:
        case WindowKind::ListView:
        case WindowKind::Custom:
            break;
    }
}

void CWnd::GetWindowText(std::string& text) const {
    text.clear();
    WindowRecord* record = FindRecord(m_hWnd);
    if (record == nullptr) return;
    // The user can change an edit's text by typing, which the record does not follow, so the
    // control itself is asked.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(record->window)) {
        text = layer::FromWx(edit->GetValue());
    } else {
        text = record->text;
    }
}

int CWnd::GetWindowTextLength() const {
    std::string text;
    GetWindowText(text);
    // The length is in UTF-8 bytes, not characters: é in an edit counts as 2.
    return static_cast<int>(text.size());
}

void CWnd::GetWindowRect(LPRECT rect) const {
    wxWindow* window = ToWindow(m_hWnd);
    if (window == nullptr) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    const wxRect screen =
        window->IsTopLevel()
            ? wxRect(layer::TopLevelClientOrigin(window), window->GetClientSize())
            : wxRect(layer::ClientPointOnScreen(window->GetParent(), window->GetPosition()),
                     window->GetSize());
    *rect = RECT{screen.x, screen.y, screen.x + screen.width, screen.y + screen.height};
}

void CWnd::GetClientRect(LPRECT rect) const {
    wxWindow* window = ToWindow(m_hWnd);
    const wxSize size = window != nullptr ? window->GetClientSize() : wxSize(0, 0);
    *rect = RECT{0, 0, size.x, size.y};
}

void CWnd::ClientToScreen(LPPOINT point) const {
    wxWindow* window = ToWindow(m_hWnd);
    if (window == nullptr) return;
    const wxPoint screen = layer::ClientPointOnScreen(window, wxPoint(point->x, point->y));
    *point = POINT{screen.x, screen.y};
}

void CWnd::ScreenToClient(LPPOINT point) const {
    wxWindow* window = ToWindow(m_hWnd);
    if (window == nullptr) return;
    const wxPoint client = window->ScreenToClient(wxPoint(point->x, point->y));
    *point = POINT{client.x, client.y};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL bRepaint) {
    wxWindow* window = ToWindow(m_hWnd);
    if (window == nullptr) return;
    if (window->IsTopLevel()) {
        const WindowRecord* record = FindRecord(m_hWnd);
        layer::PlaceTopLevel(window, x, y, width, height,
                             record != nullptr && (record->style & WS_THICKFRAME));
    } else {
        // The toolkit normally reads -1 as "leave this value as it is"; the flag makes it a real
        // coordinate, so a child can be placed at -1.
        window->SetSize(x, y, width, height, wxSIZE_ALLOW_MINUS_ONE);
    }
    if (bRepaint) window->Refresh();
}

void CWnd::MoveWindow(LPCRECT rect, BOOL bRepaint) {
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, bRepaint);
}

// Returns whether the window was shown before, not whether the call worked. Any command but
// SW_HIDE simply shows it.
BOOL CWnd::ShowWindow(int nCmdShow) {
    wxWindow* window = ToWindow(m_hWnd);
    if (window == nullptr) return FALSE;
    const BOOL wasVisible = window->IsShown() ? TRUE : FALSE;
    window->Show(nCmdShow != SW_HIDE);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    wxWindow* window = ToWindow(m_hWnd);
    // Unlike the test in ShowWindow, this one takes the parents into account: a child of a hidden
    // window is not visible.
    return window != nullptr && window->IsShownOnScreen() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    wxWindow* window = ToWindow(m_hWnd);
    if (window == nullptr) return FALSE;
    // The answer is TRUE when the window was disabled before the call. It concerns the window's
    // own flag, whereas IsWindowEnabled also requires its parents to be enabled.
    const BOOL wasDisabled = window->IsThisEnabled() ? FALSE : TRUE;
    window->Enable(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    wxWindow* window = ToWindow(m_hWnd);
    return window != nullptr && window->IsEnabled() ? TRUE : FALSE;
}

CWnd* CWnd::SetFocus() {
    CWnd* previous = GetFocus();
    if (wxWindow* window = ToWindow(m_hWnd)) window->SetFocus();
    return previous;
}

CWnd* CWnd::GetFocus() {
    WindowRecord* record = layer::FindRecordOrAncestor(wxWindow::FindFocus());
    return record != nullptr ? record->object : nullptr;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                               reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return reinterpret_cast<HICON>(const_cast<CWnd*>(this)->SendMessage(
        WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
    WindowRecord* record = FindRecord(m_hWnd);
    if (record == nullptr || record->kind != WindowKind::TopLevel ||
        !(record->style & WS_SYSMENU)) {
        return nullptr;
    }
    // The menu is built on the first request. A revert replaces it with a fresh one, so a pointer
    // obtained earlier is no longer valid afterwards.
    if (!record->systemMenu || bRevert) {
        record->systemMenu = std::make_unique<CMenu>();
        record->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    }
    return bRevert ? nullptr : record->systemMenu.get();
}

// ---------------------------------------------------------------------------------------------
// Free functions

LRESULT WindowAccess::CallWindowProc(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& stack = layer::MessageStack();
    stack.push_back({message, wParam, lParam});
    // The destructor removes the entry even when a handler throws; otherwise Default would later
    // pick up a finished message. It touches only the stack, so the handler may have deleted the
    // window object.
    struct Pop {
        ~Pop() { layer::MessageStack().pop_back(); }
    } pop;
    return window->WindowProc(message, wParam, lParam);
}

void WindowAccess::NotifyDestroyed(CWnd* window) { window->PostNcDestroy(); }

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* window = CWnd::FromHandle(hWnd);
    return window != nullptr ? window->SendMessage(message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    wxWindow* window = ToWindow(hWnd);
    if (window == nullptr) return FALSE;
    // The message carries the time and the mouse position of its posting.
    const MSG posted = layer::StampedMessage(hWnd, message, wParam, lParam);
    // The message is captured by value because the local is gone when the queued call runs. TRUE
    // therefore means queued, not handled.
    window->CallAfter([posted]() { layer::DeliverQueuedMessage(posted); });
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return ToWindow(hWnd) != nullptr ? TRUE : FALSE; }
