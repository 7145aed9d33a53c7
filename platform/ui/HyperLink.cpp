// The link label: the window that takes the place of a static control, its drawing and mouse
// handling around one text rectangle, and the real opening of addresses.
#include "HyperLink.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <string>
#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include "Colors.h"
#include "Layer.h"
#include "LayerGdi.h"
#include "Messages.h"

namespace {

using layer::FindRecord;
using layer::ToHandle;
using layer::WindowKind;
using layer::WindowRecord;

// The least contrast of the link's text against the dialog behind it (WCAG's for text).
constexpr double kLinkContrast = 4.5;

COLORREF ToColorRef(const GdkRGBA& rgba) {
    const auto channel = [](double value) {
        return static_cast<BYTE>(std::clamp(static_cast<int>(value * 255 + 0.5), 0, 255));
    };
    return RGB(channel(rgba.red), channel(rgba.green), channel(rgba.blue));
}

// The theme's colours of a link in a label of a window, and of the window's background, read
// from its style sheet as it is now ("window.background label > link", with :link or
// :link:visited).
struct ThemeLinkColors {
    COLORREF link;
    COLORREF visited;
    COLORREF background;
};

ThemeLinkColors ReadThemeLinkColors() {
    const auto read = [](bool link, GtkStateFlags state) {
        GtkWidgetPath* path = gtk_widget_path_new();
        gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
        gtk_widget_path_iter_set_object_name(path, -1, "window");
        gtk_widget_path_iter_add_class(path, -1, "background");
        if (link) {
            gtk_widget_path_append_type(path, GTK_TYPE_LABEL);
            gtk_widget_path_iter_set_object_name(path, -1, "label");
            gtk_widget_path_append_type(path, G_TYPE_NONE);
            gtk_widget_path_iter_set_object_name(path, -1, "link");
        }
        gtk_widget_path_iter_set_state(path, -1, state);
        GtkStyleContext* context = gtk_style_context_new();
        gtk_style_context_set_path(context, path);
        gtk_style_context_set_state(context, state);
        GdkRGBA rgba{0, 0, 0, 1};
        if (link) {
            gtk_style_context_get_color(context, state, &rgba);
        } else {
            GdkRGBA* background = nullptr;
            gtk_style_context_get(context, state, GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &background, nullptr);
            if (background != nullptr) {
                rgba = *background;
                gdk_rgba_free(background);
            }
        }
        g_object_unref(context);
        gtk_widget_path_unref(path);
        return ToColorRef(rgba);
    };
    return ThemeLinkColors{read(true, GTK_STATE_FLAG_LINK),
                           read(true, static_cast<GtkStateFlags>(GTK_STATE_FLAG_LINK | GTK_STATE_FLAG_VISITED)),
                           read(false, GTK_STATE_FLAG_NORMAL)};
}

COLORREF LinkColorFor(const wxWindow& label, bool visited) {
    // Read at each paint, so that a change of the theme shows at the next one. The dialog's
    // background is the theme's window background, which the toolkit's own notion of the
    // window's colour may round differently: the text stands out from both.
    const ThemeLinkColors theme = ReadThemeLinkColors();
    COLORREF color = visited ? theme.visited : theme.link;
    const wxWindow* parent = label.GetParent() != nullptr ? label.GetParent() : &label;
    for (const COLORREF background : {theme.background, layer::FromWxColour(parent->GetBackgroundColour()),
                                      theme.background}) {
        color = colors::WithContrast(color, background, kLinkContrast);
    }
    return color;
}

// The desktop opens the address with the user's chosen program. The address travels as one
// argument to that program, never through a shell.
class DesktopLinks : public IHyperLinkSink {
public:
    bool OpenAddress(const std::string& address, std::string& reason) override {
        // The link tells the user itself; the toolkit's own log window stays closed.
        wxLogNull quiet;
        if (wxLaunchDefaultBrowser(layer::ToWx(address))) return true;
        reason = "No program on this desktop opens this address, or it could not be started.";
        return false;
    }
    void WarningBeep() override { wxBell(); }
};

DesktopLinks g_desktopLinks;
IHyperLinkSink* g_linkSink = &g_desktopLinks;

// `prefix` in lower case.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Only web and mail addresses reach the desktop, which would also open local files and start
// programs for other kinds. A scheme alone names nothing to open.
bool IsOpenableAddress(const std::string& address, std::string& reason) {
    if (address.empty()) {
        reason = "The link has no address.";
        return false;
    }
    const bool blanks = std::any_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
    if (blanks) {
        reason = "The address contains blanks or control characters.";
        return false;
    }
    for (const std::string scheme : {"http://", "https://", "ftp://", "mailto:"}) {
        if (StartsWithNoCase(address, scheme) && address.size() > scheme.size()) return true;
    }
    reason = "Only web and mail addresses (http, https, ftp, mailto) are opened.";
    return false;
}

// The window of a link label. It keeps only what the mouse does to it; its text is the one of
// its window record, its address and visited state are those of the bound CHyperLink.
class LinkLabel : public wxWindow {
public:
    LinkLabel(wxWindow* parent, int id, const wxRect& rect)
        : wxWindow(parent, id, rect.GetPosition(), rect.GetSize(),
                   wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          m_minimumWidth(rect.width) {
        Bind(wxEVT_PAINT, &LinkLabel::OnPaint, this);
        Bind(wxEVT_ENTER_WINDOW, &LinkLabel::OnMotion, this);
        Bind(wxEVT_MOTION, &LinkLabel::OnMotion, this);
        Bind(wxEVT_LEAVE_WINDOW, &LinkLabel::OnLeave, this);
        Bind(wxEVT_LEFT_DOWN, &LinkLabel::OnLeftDown, this);
        Bind(wxEVT_LEFT_UP, &LinkLabel::OnLeftUp, this);
    }

    // A static: the mouse reaches it, the keyboard does not.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Where the text is drawn: at the top left, as wide and high as the text, inside the window.
    // Painting draws here and the mouse finds the link only here.
    wxRect LinkRect() const {
        const wxSize text = GetTextExtent(layer::ToWx(Text()));
        return wxRect(wxPoint(0, 0), text).Intersect(wxRect(GetClientSize()));
    }

    // A text wider than the template's rectangle widens the label to the right, as far as the
    // dialog reaches, as the dialog's one-line statics do.
    void FitToText() {
        const wxRect rect = GetRect();
        const int wanted = std::max(m_minimumWidth, GetTextExtent(layer::ToWx(Text())).x);
        const int room = std::max(m_minimumWidth, GetParent()->GetClientSize().x - rect.x);
        SetSize(rect.x, rect.y, std::min(wanted, room), rect.height);
        Refresh();
    }

private:
    std::string Text() const {
        const WindowRecord* record = FindRecord(this);
        return record != nullptr ? record->text : std::string();
    }

    // The program's link object, or nullptr once it let go of the window.
    CHyperLink* Link() const {
        return dynamic_cast<CHyperLink*>(CWnd::FromHandlePermanent(ToHandle(this)));
    }

    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        wxFont font = GetFont();
        if (m_hovered) font.MakeUnderlined();
        dc.SetFont(font);
        const CHyperLink* link = Link();
        if (!IsEnabled()) {
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        } else {
            dc.SetTextForeground(layer::ToWxColour(LinkColorFor(*this, link != nullptr && link->GetVisited())));
        }
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const wxRect rect = LinkRect();
        dc.SetClippingRegion(rect);
        dc.DrawText(layer::ToWx(Text()), rect.GetTopLeft());
    }

    void SetHovered(bool hovered) {
        if (hovered == m_hovered) return;
        m_hovered = hovered;
        SetCursor(hovered ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
        Refresh();
    }

    void OnMotion(wxMouseEvent& event) {
        SetHovered(LinkRect().Contains(event.GetPosition()));
        event.Skip();
    }

    void OnLeave(wxMouseEvent& event) {
        SetHovered(false);
        m_pressed = false;
        event.Skip();
    }

    void OnLeftDown(wxMouseEvent& event) {
        m_pressed = LinkRect().Contains(event.GetPosition());
        if (!m_pressed) event.Skip();
    }

    // A click is a press and a release both on the text.
    void OnLeftUp(wxMouseEvent& event) {
        const bool click = m_pressed && LinkRect().Contains(event.GetPosition());
        m_pressed = false;
        if (!click) {
            event.Skip();
            return;
        }
        CHyperLink* link = Link();
        if (link == nullptr) return;
        // The message box of a failure runs its own loop; nothing of this window is used after.
        try {
            link->FollowLink();
        } catch (const std::bad_alloc&) {
            AfxMessageBox("Out of memory.", MB_ICONHAND);
        } catch (const std::exception& failure) {
            AfxMessageBox(failure.what(), MB_ICONHAND);
        }
    }

    int m_minimumWidth;
    bool m_hovered = false;
    bool m_pressed = false;
};

LinkLabel* LabelOf(HWND hWnd) { return dynamic_cast<LinkLabel*>(layer::ToWindow(hWnd)); }


// Puts a link label in the place of a static control that no program object is bound to: same
// parent, id, rectangle, font, style (with SS_NOTIFY), text, visibility, place among the
// dialog's controls and in the tab order. The static goes. Returns the label's handle, the same
// handle for a window that already is a label, nullptr for any other window.
HWND PutLinkLabelInPlace(HWND hWnd) {
    WindowRecord* record = FindRecord(hWnd);
    if (record == nullptr) return nullptr;
    if (LabelOf(hWnd) != nullptr) return hWnd;
    if (record->kind != WindowKind::Static || record->object != record->wrapper.get()) {
        return nullptr;
    }
    wxWindow* old = record->window;
    wxWindow* parent = old->GetParent();
    auto* label = new LinkLabel(parent, old->GetId(), old->GetRect());
    label->SetFont(old->GetFont());
    label->MoveAfterInTabOrder(old);
    label->Show(old->IsShown());
    label->Enable(old->IsThisEnabled());
    layer::RegisterWindow(label, WindowKind::Static, record->id, record->style | SS_NOTIFY,
                          record->exStyle, record->text);
    if (WindowRecord* dialog = FindRecord(parent)) {
        std::replace(dialog->controls.begin(), dialog->controls.end(), old,
                     static_cast<wxWindow*>(label));
    }
    // The static's record and its layer object go with it.
    old->Destroy();
    label->FitToText();
    return ToHandle(label);
}

}  // namespace

IHyperLinkSink* SetHyperLinkSink(IHyperLinkSink* sink) {
    IHyperLinkSink* previous = g_linkSink;
    g_linkSink = sink != nullptr ? sink : &g_desktopLinks;
    return previous;
}

CHyperLink::CHyperLink() = default;

BOOL CHyperLink::SubclassWindow(HWND hWnd) {
    if (m_hWnd != nullptr) return FALSE;
    const HWND label = PutLinkLabelInPlace(hWnd);
    if (label == nullptr || !CStatic::SubclassWindow(label)) return FALSE;
    UpdateLabel();
    return TRUE;
}

void CHyperLink::SetLinkAddress(const char* address) {
    m_strAddress = address != nullptr ? address : "";
    UpdateLabel();
}

std::string CHyperLink::GetLinkAddress() const {
    if (!m_strAddress.empty()) return m_strAddress;
    std::string text;
    GetWindowText(text);
    return text;
}

void CHyperLink::SetVisited(BOOL bVisited) {
    m_bVisited = bVisited != FALSE;
    if (LinkLabel* label = LabelOf(m_hWnd)) label->Refresh();
}

BOOL CHyperLink::FollowLink() {
    const std::string address = GetLinkAddress();
    std::string reason;
    if (IsOpenableAddress(address, reason) && g_linkSink->OpenAddress(address, reason)) {
        SetVisited(TRUE);
        return TRUE;
    }
    if (reason.empty()) reason = "The address could not be opened.";
    g_linkSink->WarningBeep();
    AfxMessageBox(("Unable to open hyperlink:\n\n" + reason).c_str(), MB_ICONEXCLAMATION | MB_OK);
    return FALSE;
}

COLORREF CHyperLink::GetLinkColor() const {
    const LinkLabel* label = LabelOf(m_hWnd);
    return label != nullptr ? LinkColorFor(*label, m_bVisited) : 0;
}

void CHyperLink::GetLinkRect(LPRECT rect) const {
    LinkLabel* label = LabelOf(m_hWnd);
    const wxRect link = label != nullptr ? label->LinkRect() : wxRect();
    *rect = RECT{link.x, link.y, link.x + link.width, link.y + link.height};
}

void CHyperLink::UpdateLabel() {
    LinkLabel* label = LabelOf(m_hWnd);
    if (label == nullptr) return;
    if (GetWindowTextLength() == 0 && !m_strAddress.empty()) SetWindowText(m_strAddress.c_str());
    const std::string address = GetLinkAddress();
    if (address.empty()) {
        label->UnsetToolTip();
    } else {
        label->SetToolTip(layer::ToWx(address));
    }
    label->FitToText();
}
