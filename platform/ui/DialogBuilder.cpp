// Dialog windows built from templates: dialog units, the controls in template order, and the
// toolkit events of a dialog turned into the messages of its message map.
#include <algorithm>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CustomWindow.h"
#include "DialogLayout.h"
#include "DialogTemplate.h"
#include "Gdi.h"
#include "Layer.h"

namespace layer {
namespace {

// A static frame (SS_BLACKFRAME): a black rectangle along the edge of its window.
class FrameWindow : public wxWindow {
public:
    FrameWindow(wxWindow* parent, int id, const wxRect& rect)
        : wxWindow(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
        });
    }
    bool AcceptsFocus() const override { return false; }
};

int ToolkitId(int id) { return id > 0 ? id : wxID_ANY; }

// A static with SS_SUNKEN stands inside a sunken edge, which the dialog draws around it; its
// text keeps this distance from the template's rectangle.
constexpr int kSunkenEdge = 2;

void DrawSunkenEdges(wxDialog* dialog) {
    wxPaintDC dc(dialog);
    const WindowRecord* record = FindRecord(dialog);
    if (record == nullptr) return;
    const wxPen shadow(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    const wxPen light(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    for (wxWindow* control : record->controls) {
        const WindowRecord* controlRecord = FindRecord(control);
        if (controlRecord == nullptr || controlRecord->kind != WindowKind::Static ||
            !(controlRecord->style & SS_SUNKEN) || !control->IsShown()) {
            continue;
        }
        const wxRect edge = control->GetRect().Inflate(kSunkenEdge);
        dc.SetPen(shadow);
        dc.DrawLine(edge.GetLeft(), edge.GetBottom(), edge.GetLeft(), edge.GetTop());
        dc.DrawLine(edge.GetLeft(), edge.GetTop(), edge.GetRight() + 1, edge.GetTop());
        dc.SetPen(light);
        dc.DrawLine(edge.GetLeft() + 1, edge.GetBottom(), edge.GetRight(), edge.GetBottom());
        dc.DrawLine(edge.GetRight(), edge.GetBottom(), edge.GetRight(), edge.GetTop());
    }
}

// The icon that an icon static (SS_ICON) names by number in its text, "#128"; nullptr when the
// text names none.
HICON IconOfStatic(const char* text) {
    if (text == nullptr || text[0] != '#' || text[1] == '\0') return nullptr;
    UINT id = 0;
    for (const char* digit = text + 1; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || id > 0xFFFF) return nullptr;
        id = id * 10 + static_cast<UINT>(*digit - '0');
    }
    return LoadIcon(id);
}

// A static's text in the toolkit's form: SS_NOPREFIX shows '&' as it is.
wxString StaticLabel(const WindowRecord& record) {
    std::string text = record.text;
    if (record.style & SS_NOPREFIX) {
        std::string escaped;
        for (char c : text) {
            escaped += c;
            if (c == '&') escaped += '&';
        }
        text = escaped;
    }
    return ToWx(text);
}

}  // namespace

// A static wraps its text at its width, like the dialog's statics always do. A one-line static
// whose text the dialog font draws wider than the template allows grows to the right instead of
// losing its end, as far as the dialog reaches.
void ApplyStaticText(WindowRecord& record) {
    auto* label = dynamic_cast<wxStaticText*>(record.window);
    if (label == nullptr) return;
    const wxRect rect = label->GetRect();
    wxString text = StaticLabel(record);
    wxString body = text;
    while (body.EndsWith("\n")) body.RemoveLast();
    const bool oneLine = !body.Contains("\n") && rect.height < 2 * label->GetCharHeight();
    label->SetLabel(text);
    if (oneLine) {
        const int parentWidth = label->GetParent()->GetClientSize().x;
        const int wanted = std::max(rect.width, label->GetBestSize().x);
        label->SetSize(rect.x, rect.y, std::min(wanted, std::max(rect.width, parentWidth - rect.x)),
                       rect.height);
    } else {
        label->Wrap(rect.width);
        label->SetSize(rect);
    }
}

wxSize DialogBaseUnits(const wxWindow* window) {
    // The average width of the letters, as the dialog units of a dialog font are defined.
    const wxSize letters =
        window->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return wxSize((letters.x / 26 + 1) / 2, window->GetCharHeight());
}

wxRect MapDialogRect(const wxSize& baseUnits, int x, int y, int cx, int cy) {
    // Both edges are converted, so neighbouring controls meet where the template says.
    const int left = MulDiv(x, baseUnits.x, 4);
    const int top = MulDiv(y, baseUnits.y, 8);
    const int right = MulDiv(x + cx, baseUnits.x, 4);
    const int bottom = MulDiv(y + cy, baseUnits.y, 8);
    return wxRect(left, top, right - left, bottom - top);
}

namespace {

wxWindow* CreateControl(wxWindow* dialog, const DialogItemTemplate& item, const wxRect& rect,
                        WindowKind& kind) {
    const wxString text = ToWx(item.text != nullptr ? item.text : "");
    const int id = ToolkitId(item.id);
    switch (item.controlClass) {
        case ControlClass::Edit: {
            kind = WindowKind::Edit;
            long style = 0;
            if (item.style & ES_MULTILINE) {
                style |= wxTE_MULTILINE;
                if (item.style & ES_AUTOHSCROLL) style |= wxHSCROLL;
            }
            if (item.style & ES_READONLY) style |= wxTE_READONLY;
            if (!(item.style & WS_BORDER)) style |= wxBORDER_NONE;
            auto* edit = new wxTextCtrl(dialog, id, text, rect.GetPosition(), rect.GetSize(), style);
            // Focus events do not travel to the parent: the edit tells the dialog itself.
            const unsigned controlId = static_cast<unsigned>(item.id);
            edit->Bind(wxEVT_KILL_FOCUS, [dialog, edit, controlId](wxFocusEvent& event) {
                event.Skip();
                DispatchFromToolkit(ToHandle(dialog), WM_COMMAND, MAKEWPARAM(controlId, EN_KILLFOCUS),
                                    reinterpret_cast<LPARAM>(ToHandle(edit)));
            });
            return edit;
        }
        case ControlClass::Button:
            switch (item.style & BS_TYPEMASK) {
                case BS_GROUPBOX:
                    kind = WindowKind::GroupBox;
                    return new wxStaticBox(dialog, id, text, rect.GetPosition(), rect.GetSize());
                case BS_AUTORADIOBUTTON:
                    kind = WindowKind::RadioButton;
                    return new wxRadioButton(dialog, id, text, rect.GetPosition(), rect.GetSize(),
                                             (item.style & WS_GROUP) ? wxRB_GROUP : 0);
                default: {
                    kind = WindowKind::PushButton;
                    // A button with BS_ICON shows its image, never its text.
                    auto* button =
                        new wxButton(dialog, id, (item.style & BS_ICON) ? wxString() : text,
                                     rect.GetPosition(), rect.GetSize());
                    if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) button->SetDefault();
                    return button;
                }
            }
        case ControlClass::ListView:
            kind = WindowKind::ListView;
            return CreateListView(dialog, id, rect, item.style);
        case ControlClass::Custom:
            // It makes its own record and object, or nothing when its class refuses.
            kind = WindowKind::Custom;
            return CreateTemplateCustomControl(dialog, item, rect);
        case ControlClass::Static:
            if ((item.style & SS_TYPEMASK) == SS_BLACKFRAME) {
                kind = WindowKind::Frame;
                return new FrameWindow(dialog, id, rect);
            }
            kind = WindowKind::Static;
            if ((item.style & SS_TYPEMASK) == SS_ICON) {
                // The icon in the desktop's standard icon size at the rectangle's top left; the
                // static takes the icon's size, whatever the template says.
                const int side = GetSystemMetrics(SM_CXICON);
                const wxBitmapBundle image = IconBundleToFit(IconOfStatic(item.text), side, side);
                return new wxStaticBitmap(dialog, id, image, rect.GetPosition(),
                                          image.IsOk() ? image.GetDefaultSize() : rect.GetSize());
            }
            const wxRect textRect =
                (item.style & SS_SUNKEN) ? wxRect(rect).Deflate(kSunkenEdge) : rect;
            return new wxStaticText(dialog, id, wxString(), textRect.GetPosition(),
                                    textRect.GetSize(), wxST_NO_AUTORESIZE);
    }
    return nullptr;
}

void CommandFromControl(wxWindow* dialog, wxCommandEvent& event) {
    auto* control = dynamic_cast<wxWindow*>(event.GetEventObject());
    WindowRecord* record = FindRecord(control);
    if (record == nullptr) {
        event.Skip();
        return;
    }
    DispatchFromToolkit(ToHandle(dialog), WM_COMMAND,
                        MAKEWPARAM(static_cast<unsigned>(record->id), BN_CLICKED),
                        reinterpret_cast<LPARAM>(ToHandle(control)));
}

void BindDialogEvents(wxDialog* dialog) {
    // The controls keep the places the template gave them, or in a resizable dialog those its
    // layout gives them; the toolkit would otherwise stretch a dialog's only control over the
    // whole client area.
    dialog->Bind(wxEVT_SIZE, [dialog](wxSizeEvent&) {
        FitDialogToWorkArea(dialog);
        ApplyDialogLayout(dialog);
    });
    dialog->Bind(wxEVT_PAINT, [dialog](wxPaintEvent&) { DrawSunkenEdges(dialog); });
    dialog->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent& event) { CommandFromControl(dialog, event); });
    dialog->Bind(wxEVT_RADIOBUTTON,
                 [dialog](wxCommandEvent& event) { CommandFromControl(dialog, event); });
    // A text typed into an edit, or set: EN_CHANGE.
    dialog->Bind(wxEVT_TEXT, [dialog](wxCommandEvent& event) {
        auto* control = dynamic_cast<wxWindow*>(event.GetEventObject());
        WindowRecord* record = FindRecord(control);
        if (record == nullptr || record->kind != WindowKind::Edit) {
            event.Skip();
            return;
        }
        DispatchFromToolkit(ToHandle(dialog), WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(record->id), EN_CHANGE),
                            reinterpret_cast<LPARAM>(ToHandle(control)));
    });
    // The close box: a system command, whose default processing ends in IDCANCEL.
    dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent& event) {
        if (!event.CanVeto() || FindRecord(dialog) == nullptr) {
            event.Skip();
            return;
        }
        event.Veto();
        DispatchFromToolkit(ToHandle(dialog), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // A right-click into the dialog's free area (statics and frames let clicks through to the
    // dialog) shows the system menu; controls keep their own context menus.
    dialog->Bind(wxEVT_CONTEXT_MENU, [dialog](wxContextMenuEvent& event) {
        auto* origin = dynamic_cast<wxWindow*>(event.GetEventObject());
        WindowRecord* record = FindRecord(origin);
        const bool freeArea =
            origin == dialog ||
            (record != nullptr && (record->kind == WindowKind::Static ||
                                   record->kind == WindowKind::Frame ||
                                   record->kind == WindowKind::GroupBox));
        if (!freeArea) {
            event.Skip();
            return;
        }
        wxPoint point = event.GetPosition();
        // Shift+F10 and the menu key open it at the client area's corner.
        if (point == wxDefaultPosition) point = dialog->ClientToScreen(wxPoint(0, 0));
        CWnd* object = CWnd::FromHandle(ToHandle(dialog));
        if (object != nullptr) ShowSystemMenu(object, POINT{point.x, point.y});
    });
}

}  // namespace

wxPoint TopLevelClientOrigin(const wxWindow* window) {
    return window->IsShown() ? window->ClientToScreen(wxPoint(0, 0)) : window->GetPosition();
}

void PlaceTopLevel(wxWindow* window, int x, int y, int width, int height, bool sizingFrame) {
    const wxPoint origin = TopLevelClientOrigin(window);
    if (origin.x != x || origin.y != y) {
        const wxPoint outer = window->GetPosition();
        window->Move(outer.x + x - origin.x, outer.y + y - origin.y);
    }
    wxSize client(std::max(width, 1), std::max(height, 1));
    // In the toolkit's terms, which count the frame it knows of now; it keeps the client size
    // when it learns the frame later.
    const wxSize frame = window->ClientToWindowSize(client) - client;
    if (!sizingFrame) {
        window->SetSizeHints(client + frame, client + frame);
    } else {
        wxSize min, max;
        ResizableClientLimits(window, client, min, max);
        window->SetSizeHints(min + frame, wxSize(max.x < 0 ? -1 : max.x + frame.x,
                                                 max.y < 0 ? -1 : max.y + frame.y));
    }
    window->SetClientSize(client);
}

void BuildDialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate, wxWindow* parent) {
    // Every dialog can change its size (see PlaceTopLevel); one without WS_THICKFRAME is held at
    // the size the program gives it, one with it the user can make larger (DialogLayout.h).
    long style = wxCAPTION | wxRESIZE_BORDER;
    if (dialogTemplate.style & WS_SYSMENU) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (parent == nullptr) style |= wxDIALOG_NO_PARENT;
    auto* window = new wxDialog(parent, wxID_ANY, ToWx(dialogTemplate.caption), wxDefaultPosition,
                                wxDefaultSize, style);
    // The template's font stands for the desktop's own dialog font.
    window->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));

    WindowRecord& record = RegisterWindow(window, WindowKind::TopLevel, 0, dialogTemplate.style,
                                          dialogTemplate.exStyle, dialogTemplate.caption);
    record.object = &dialog;
    dialog.m_hWnd = ToHandle(window);

    const wxSize baseUnits = DialogBaseUnits(window);
    wxSize clientSize = MapDialogRect(baseUnits, 0, 0, dialogTemplate.cx, dialogTemplate.cy).GetSize();
    if (dialogTemplate.style & WS_THICKFRAME) {
        // A resizable dialog opens no larger than the screen's work area leaves room for.
        record.layout = std::make_shared<DialogLayout>(
            MakeDialogLayout(dialogTemplate, baseUnits, WorkAreaRoom(window, parent)));
        clientSize = record.layout->smallestClient;
    }
    const wxPoint origin = TopLevelClientOrigin(window);
    PlaceTopLevel(window, origin.x, origin.y, clientSize.x, clientSize.y,
                  (dialogTemplate.style & WS_THICKFRAME) != 0);

    for (std::size_t i = 0; i < dialogTemplate.itemCount; ++i) {
        const DialogItemTemplate& item = dialogTemplate.items[i];
        const wxRect rect = MapDialogRect(baseUnits, item.x, item.y, item.cx, item.cy);
        WindowKind kind = WindowKind::Custom;
        wxWindow* control = CreateControl(window, item, rect, kind);
        if (control == nullptr) continue;
        WindowRecord& controlRecord =
            kind == WindowKind::Custom
                ? *FindRecord(control)
                : RegisterWindow(control, kind, item.id, item.style, 0,
                                 item.text != nullptr ? item.text : "");
        record.controls.push_back(control);
        if (kind == WindowKind::Static) ApplyStaticText(controlRecord);
        if (kind == WindowKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            record.defaultId = static_cast<UINT>(item.id);
        }
        if (!(item.style & WS_VISIBLE)) control->Hide();
        if (item.style & WS_DISABLED) control->Disable();
        // Tab visits only the controls with WS_TABSTOP (the layer moves it, GetNextDlgTabItem);
        // the others are reached by their mnemonic or the mouse, and a group's radio buttons by
        // the arrow keys too, which the toolkit moves between the buttons it can focus.
        if (!(item.style & WS_TABSTOP) && kind != WindowKind::RadioButton) control->DisableFocusFromKeyboard();
    }
    ApplyDialogLayout(window);
    BindDialogEvents(window);
}

}  // namespace layer
