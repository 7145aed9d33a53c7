// The application object, the program's entry, and the passage of every input message through
// PreTranslateMessage before the toolkit dispatches it.
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include "Gdi.h"
#include "Layer.h"
#include "Messages.h"
#include "WinApp.h"

namespace {

CWinApp* g_app = nullptr;
std::string g_programName;

// The program's file name without its folder and extension.
std::string ProgramName(const char* argv0) {
    std::string path;
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length > 0) {
        path.assign(buffer, static_cast<std::size_t>(length));
    } else if (argv0 != nullptr) {
        path = argv0;
    }
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Builds the message that an input event of the toolkit stands for. False for every other
// event, and for events of windows that are not the program's.
bool TranslateInputEvent(wxEvent& event, MSG& msg) {
    auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (target == nullptr) return false;
    const wxEventType type = event.GetEventType();
    const bool key = type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_UP || type == wxEVT_CHAR;
    if (key) {
        layer::TranslateKey(static_cast<wxKeyEvent&>(event), msg);
    } else {
        msg.message = layer::MouseMessageOf(type);
        if (msg.message == 0) return false;
    }

    // The message is for the nearest window of the program: the control, or the window that
    // holds a part of the toolkit's own.
    layer::WindowRecord* record = layer::FindRecordOrAncestor(target);
    if (record == nullptr) return false;
    msg.hwnd = layer::ToHandle(record->window);
    msg.time = static_cast<DWORD>(event.GetTimestamp());
    const wxPoint mouse = wxGetMousePosition();
    msg.pt = POINT{mouse.x, mouse.y};

    if (!key) {
        auto& mouseEvent = static_cast<wxMouseEvent&>(event);
        if (msg.message == WM_MOUSEWHEEL) {
            // The point is on the screen.
            msg.wParam = layer::MouseWheelParam(mouseEvent);
            msg.lParam = layer::PointParam(mouse);
        } else {
            // In the client coordinates of the message's window.
            msg.wParam = layer::MouseFlags(mouseEvent);
            msg.lParam = layer::PointParam(record->window->ScreenToClient(
                target->ClientToScreen(mouseEvent.GetPosition())));
        }
    }
    return true;
}

class LayerApp : public wxApp {
public:
    // The program takes no command-line arguments.
    bool OnInit() override { return true; }

    int FilterEvent(wxEvent& event) override {
        layer::NoteInputModifiers(event);
        MSG msg = {};
        if (!TranslateInputEvent(event, msg)) return Event_Skip;
        if (layer::PreTranslateThroughTree(msg)) return Event_Processed;
        // Shift+F10 and the menu key ask a window of the program's own classes for its context
        // menu, at no point: (-1, -1).
        const bool menuKey = msg.message == WM_KEYDOWN &&
                             (msg.wParam == VK_APPS ||
                              (msg.wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0));
        layer::WindowRecord* target = menuKey ? layer::FindRecord(msg.hwnd) : nullptr;
        if (target != nullptr && target->kind == layer::WindowKind::Custom) {
            layer::DispatchFromToolkit(msg.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(msg.hwnd),
                                       MAKELPARAM(0xFFFF, 0xFFFF));
            return Event_Processed;
        }
        // Alt+Space opens the system menu of the window.
        if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_SPACE) {
            wxWindow* topLevel = wxGetTopLevelParent(layer::ToWindow(msg.hwnd));
            layer::WindowRecord* record = layer::FindRecord(topLevel);
            if (record != nullptr && (record->style & WS_SYSMENU)) {
                layer::DispatchFromToolkit(layer::ToHandle(topLevel), WM_SYSCOMMAND, SC_KEYMENU,
                                           VK_SPACE);
                return Event_Processed;
            }
        }
        return Event_Skip;
    }
};

}  // namespace

struct AppAccess {
    static void Name(CWinApp& app, const std::string& name) {
        app.m_strAppName = name;
        app.m_pszAppName = app.m_strAppName.c_str();
    }
};

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* lpszAppName) {
    assert(g_app == nullptr && "A program has one application object.");
    g_app = this;
    if (lpszAppName != nullptr) AppAccess::Name(*this, lpszAppName);
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    wxTheApp->OnRun();
    return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT nIDResource) const { return ::LoadIcon(nIDResource); }

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }

const char* AfxGetAppName() {
    if (g_app != nullptr && g_app->m_pszAppName != nullptr) return g_app->m_pszAppName;
    return g_programName.c_str();
}

namespace {

// The desktop library's settings that hold for the whole process, made before it starts. A
// user's own choice of either stays.
void UseProcessWideSettings() {
    // Every window draws through the toolkit's 2D drawing; without this, the desktop library
    // loads an OpenGL driver at start-up to choose a visual, which costs tens of megabytes of
    // memory (a software driver on a virtual display) and is never used.
    setenv("GDK_GL", "disable", 0);
    // The desktop draws window scroll bars as thin indicators that show only while the mouse
    // moves over them, unless told otherwise. The program's windows show and hide their bars as
    // their content needs, so the bars are drawn in full.
    setenv("GTK_OVERLAY_SCROLLING", "0", 0);
}

}  // namespace

BOOL AfxWinInit(int argc, char** argv) {
    g_programName = ProgramName(argc > 0 ? argv[0] : nullptr);
    if (g_app != nullptr && g_app->m_pszAppName == nullptr) {
        std::string title;
        AppAccess::Name(*g_app, AfxLoadString(AFX_IDS_APP_TITLE, title) ? title : g_programName);
    }
    wxApp::SetInstance(new LayerApp);
    UseProcessWideSettings();
    int toolkitArgc = argc;
    if (!wxEntryStart(toolkitArgc, argv)) return FALSE;
    wxTheApp->SetAppName(wxString::FromUTF8(g_programName));
    wxTheApp->SetAppDisplayName(wxString::FromUTF8(AfxGetAppName()));
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return FALSE;
    }
    layer::InstallRealSinks();
    return TRUE;
}

void AfxWinTerm() {
    layer::RemoveRealSinks();
    // The icons go while the toolkit still runs (windows that show one hold their own copy).
    layer::ReleaseIcons();
    wxEntryCleanup();
}

int AfxWinMain(int argc, char** argv) {
    if (!AfxWinInit(argc, argv)) {
        std::fprintf(stderr, "%s: cannot open the display\n", g_programName.c_str());
        return 1;
    }
    int status = 0;
    if (CWinApp* app = AfxGetApp()) {
        status = app->InitInstance() ? app->Run() : app->ExitInstance();
    }
    AfxWinTerm();
    return status;
}

void InitCommonControls() {}

BOOL AfxEnableControlContainer() { return TRUE; }

BOOL AfxOleInit() { return TRUE; }
