// The real message boxes and the wait cursor of the program.
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/utils.h>

#include "Layer.h"
#include "Messages.h"
#include "WinApp.h"

namespace layer {
namespace {

// The window that a message box or a file chooser belongs to: the innermost running dialog.
wxWindow* OwnerForModal() {
    CDialog* dialog = InnermostModalDialog();
    return dialog != nullptr ? ToWindow(dialog->m_hWnd) : nullptr;
}

// The toolkit's own message box, which shows its icon on every desktop (the native one of
// GTK 3 shows none).
class RealMessageBoxes : public IMessageBoxSink {
public:
    int ShowMessageBox(const std::string& text, UINT type, UINT) override {
        wxGenericMessageDialog box(OwnerForModal(), ToWx(text), ToWx(AfxGetAppName()),
                                   MessageBoxStyle(type));
        box.ShowModal();
        return IDOK;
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
    long style = wxOK | wxCENTRE;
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
