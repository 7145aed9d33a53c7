// The modal progress window on a wxDialog, polled by a timer.
#include "ProgressWindow.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "Dialog.h"
#include "Layer.h"

namespace {

// Shows a modal dialog over long work and follows that work by polling. RunProgressWindow builds
// the dialog on its stack and calls Run, which blocks in ShowModal while a timer calls Poll. Poll
// takes a snapshot from the source, refreshes the controls and ends the modal loop once the
// snapshot says finished. Cancelling only passes the request on, so the work decides when the
// window goes. The unlocked globals let the functions at the end reach the window being shown, and
// belong to the window's thread.
class ProgressDialog;
ProgressDialog* g_showing = nullptr;
// Work that has finished by the first poll never shows a window and is not counted.
int g_shownCount = 0;

class ProgressDialog : public wxDialog {
public:
    ProgressDialog(wxWindow* parent, const std::string& title, IProgressWindowSource& source)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title.c_str()), wxDefaultPosition, wxDefaultSize,
                   wxCAPTION),
          m_source(source) {
        const int width = FromDIP(380);
        auto* column = new wxBoxSizer(wxVERTICAL);
        // A fixed width with an ellipsis keeps changing texts from moving the layout.
        const long labelStyle = wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END;
        m_phase = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(width, -1), labelStyle);
        m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(width, -1));
        m_bytes = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(width, -1), labelStyle);
        m_timeLeft = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(width, -1), labelStyle);
        // Two lines: the note says what a stop turns into.
        m_note = new wxStaticText(this, wxID_ANY, "\n", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        // Measured while the label holds a line break, so two lines of height are reserved before
        // any note exists.
        m_note->SetMinSize(wxSize(width, m_note->GetBestSize().GetHeight()));
        m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
        const int gap = FromDIP(6);
        for (wxWindow* line : {static_cast<wxWindow*>(m_phase), static_cast<wxWindow*>(m_gauge),
                               static_cast<wxWindow*>(m_bytes), static_cast<wxWindow*>(m_timeLeft),
                               static_cast<wxWindow*>(m_note)}) {
            column->AddSpacer(line == m_timeLeft || line == m_note ? gap : 2 * gap);
            column->Add(line, 0, wxLEFT | wxRIGHT, 2 * gap);
        }
        column->Add(m_cancel, 0, wxALIGN_RIGHT | wxALL, 2 * gap);
        SetSizerAndFit(column);
        SetEscapeId(wxID_CANCEL);
        // The event is not skipped, so wxDialog's own Cancel handling, which would end the modal
        // loop at once, does not run.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, wxID_CANCEL);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (event.CanVeto()) event.Veto();
            Cancel();
        });
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
    }

    // Shows the window until the work has finished.
    void Run() {
        // The first poll fills the labels before the window appears, and finished work returns
        // without a flash of it.
        if (!Poll()) return;
        m_timer.Start(100);
        CentreOnParent();
        g_showing = this;
        ++g_shownCount;
        ShowModal();
        g_showing = nullptr;
        m_timer.Stop();
    }

    void Cancel() {
        // Nothing enables the button again. The close box and PressProgressWindowCancel do not
        // check it, so the source may receive Cancel more than once.
        m_cancel->Disable();
        m_source.Cancel();
        // Shows the source's answer at once instead of at the next tick, up to 100 ms later.
        Poll();
    }

    ProgressWindowText Shown() const { return m_text; }

private:
    // Takes the texts of the work; false (and the window ends) once it has finished.
    bool Poll() {
        m_text = m_source.Poll();
        if (m_text.finished) {
            // Run's first poll comes before ShowModal, when there is no modal loop to end.
            if (IsModal()) EndModal(wxID_OK);
            return false;
        }
        SetLabel(m_phase, m_text.phase);
        SetLabel(m_bytes, m_text.bytes);
        SetLabel(m_timeLeft, m_text.timeLeft);
        SetLabel(m_note, m_text.note);
        if (m_gauge->GetValue() != m_text.percent) m_gauge->SetValue(m_text.percent);
        if (!m_text.note.empty()) m_cancel->Disable();
        return true;
    }

    static void SetLabel(wxStaticText* label, const std::string& text) {
        const wxString value = wxString::FromUTF8(text.c_str());
        // Setting only changed texts avoids needless repainting ten times a second.
        if (label->GetLabel() != value) label->SetLabel(value);
    }

    // Not owned; it has to outlive the dialog. The controls below are children that wx destroys
    // with it.
    IProgressWindowSource& m_source;
    wxStaticText* m_phase;
    wxGauge* m_gauge;
    wxStaticText* m_bytes;
    wxStaticText* m_timeLeft;
    wxStaticText* m_note;
    wxButton* m_cancel;
    wxTimer m_timer;
    ProgressWindowText m_text;
};

}  // namespace

void RunProgressWindow(CWnd* parent, const std::string& title, IProgressWindowSource& source) {
    wxWindow* owner = nullptr;
    if (parent != nullptr) {
        owner = layer::ToWindow(parent->m_hWnd);
    } else if (CDialog* beneath = layer::InnermostModalDialog()) {
        owner = layer::ToWindow(beneath->m_hWnd);
    }
    ProgressDialog window(owner, title, source);
    window.Run();
}

int ProgressWindowsShown() { return g_shownCount; }

// Hands out the last polled snapshot without polling the source; text stays untouched when the
// result is false.
bool ShowingProgressWindow(ProgressWindowText& text) {
    if (g_showing == nullptr) return false;
    text = g_showing->Shown();
    return true;
}

void PressProgressWindowCancel() {
    if (g_showing != nullptr) g_showing->Cancel();
}
