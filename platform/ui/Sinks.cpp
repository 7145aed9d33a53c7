// The real message boxes and the wait cursor of the program.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/artprov.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/utils.h>

#include "Layer.h"
#include "MessageText.h"
#include "Messages.h"
#include "WinApp.h"

namespace layer {
namespace {

// The window that a message box or a file chooser belongs to: the innermost running dialog.
wxWindow* OwnerForModal() {
    CDialog* dialog = InnermostModalDialog();
    return dialog != nullptr ? ToWindow(dialog->m_hWnd) : nullptr;
}

// A message box laid out as GTK lays out its dialogs, with room around the text: 30 pixels between
// the edges and the icon and text, 12 between the icon and the text, the OK button below a
// line. The icon shows on every desktop (the native box of GTK 3 shows none). The texts wrap at
// about 60 average characters (MessageText.h); the box's message stays as the program wrote it.
class MessageBox : public wxMessageDialogBase {
public:
    static constexpr int kMargin = 30;
    static constexpr int kGap = 12;

    // `detail`, when not empty, is a secondary text below the message.
    MessageBox(wxWindow* owner, const wxString& text, const wxString& caption, long style,
               const wxString& detail = wxString())
        : wxMessageDialogBase(owner, text, caption, style) {
        Create(m_parent, wxID_ANY, caption);
        SetExtendedMessage(detail);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetMessageBoxIcon(style)),
                 wxSizerFlags().Top().Border(wxRIGHT, kGap));
        auto* texts = new wxBoxSizer(wxVERTICAL);
        texts->Add(CreateTextSizer(Wrapped(text)));
        if (!detail.empty()) texts->Add(CreateTextSizer(Wrapped(detail)), wxSizerFlags().Border(wxTOP, kGap));
        row->Add(texts, wxSizerFlags(1).CentreVertical());
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(row, wxSizerFlags(1).Expand().Border(wxALL, kMargin));
        const bool question = (style & wxYES_NO) == wxYES_NO;
        column->Add(CreateSeparatedButtonSizer(question ? wxYES_NO : wxOK),
                    wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, kGap));
        SetSizerAndFit(column);
        if (question) {
            // Esc and the close box answer No; with wxNO_DEFAULT, Enter does too.
            SetEscapeId(wxID_NO);
            SetAffirmativeId(wxID_YES);
            if (wxWindow* defaultButton = FindWindow((style & wxNO_DEFAULT) ? wxID_NO : wxID_YES)) {
                static_cast<wxButton*>(defaultButton)->SetDefault();
                defaultButton->SetFocus();
            }
        }
        Centre(wxBOTH | wxCENTER_FRAME);
    }

private:
    // The text with the breaks that keep its lines within the box's width, in the box's font.
    wxString Wrapped(const wxString& text) const {
        const int width = MessageTextWidth(DialogBaseUnits(this).x);
        return ToWx(WrapMessageText(FromWx(text), width, [this](const std::string& line) {
            return GetTextExtent(ToWx(line)).x;
        }));
    }
};

class RealMessageBoxes : public IMessageBoxSink {
public:
    int ShowMessageBox(const std::string& text, UINT type, UINT stringId) override {
        return ShowMessageBoxWithDetail(text, std::string(), type, stringId);
    }
    int ShowMessageBoxWithDetail(const std::string& text, const std::string& detail, UINT type, UINT) override {
        MessageBox box(OwnerForModal(), ToWx(text), ToWx(AfxGetAppName()), MessageBoxStyle(type), ToWx(detail));
        const int answer = box.ShowModal();
        if ((type & MB_TYPEMASK) != MB_YESNO) return IDOK;
        return answer == wxID_YES ? IDYES : IDNO;
    }
};

class RealWaitCursor : public IWaitCursorSink {
public:
    void BeginWaitCursor() override { wxBeginBusyCursor(); }
    void EndWaitCursor() override {
        if (wxIsBusy()) wxEndBusyCursor();
    }
};

RealMessageBoxes g_realMessageBoxes;
RealWaitCursor g_realWaitCursor;

}  // namespace

wxWindow* ModalOwner() { return OwnerForModal(); }

long MessageBoxStyle(UINT type) {
    long style = wxCENTRE;
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        style |= wxYES_NO;
        if ((type & MB_DEFMASK) == MB_DEFBUTTON2) style |= wxNO_DEFAULT;
    } else {
        style |= wxOK;
    }
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return style | wxICON_ERROR;
        case MB_ICONQUESTION:
            return style | wxICON_QUESTION;
        case MB_ICONINFORMATION:
            return style | wxICON_INFORMATION;
        default:
            // The exclamation icon, also for a box that asks for none.
            return style | wxICON_WARNING;
    }
}

void InstallRealSinks() {
    SetMessageBoxSink(&g_realMessageBoxes);
    SetWaitCursorSink(&g_realWaitCursor);
    SetFileDialogSink(nullptr);
    SetPopupMenuSink(nullptr);
}

void RemoveRealSinks() {
    SetMessageBoxSink(nullptr);
    SetWaitCursorSink(nullptr);
}

}  // namespace layer
