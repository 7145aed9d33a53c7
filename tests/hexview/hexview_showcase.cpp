// The hex view as a person sees it: a dialog with the control bound to its edit 1012, set up the
// way the main dialog sets it up (addresses, characters, its colours, a 10-point monospace
// font, read-only), showing some bytes with a selection and the caret. screenshot.sh photographs
// it for docs/hexview.png.
//
//   hexview_showcase [--until FILE]
//
// Once the picture stands it prints "ready X Y WIDTH HEIGHT" (the dialog's client area on the
// screen); it ends when FILE exists, or after a minute.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Dialog.h"
#include "DialogTemplate.h"
#include "HexEditBase.h"
#include "UiTesting.h"
#include "WinApp.h"

namespace {

constexpr int kViewId = 1012;

class ShowcaseDialog : public CDialog {
public:
    ShowcaseDialog() {
        constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
        m_items = {
            {ControlClass::Static, IDC_STATIC, "Bytes of the input file:", 7, 7, 200, 8, kChild},
            {ControlClass::Edit, kViewId, "", 7, 18, 330, 120,
             kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE},
            {ControlClass::Button, IDOK, "Close", 287, 144, 50, 14, kChild | WS_TABSTOP},
        };
        m_template = DialogTemplate{0, "Hex view", 344, 164, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                                    "MS Shell Dlg", 8, m_items.data(), m_items.size()};
        InitModalIndirect(&m_template);
    }

    CHexEditBase view;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kViewId, view);
    }

private:
    std::vector<DialogItemTemplate> m_items;
    DialogTemplate m_template{};
};

std::vector<BYTE> SampleBytes() {
    const char header[] = "KELTO\x1a\x00\x02" "container of pieces: header.bin, logo.png, notes.txt";
    std::vector<BYTE> bytes(header, header + sizeof(header) - 1);
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<BYTE>(i));
    const char text[] = "The quick brown fox jumps over the lazy dog & runs off again.";
    bytes.insert(bytes.end(), text, text + sizeof(text) - 1);
    return bytes;
}

bool Exists(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

void Show(ShowcaseDialog& dialog, const std::vector<BYTE>& bytes, const std::string& until) {
    CHexEditBase& view = dialog.view;
    view.SetAddressDigits(8, false);
    view.SetBytesPerRow(8, true, false);
    view.SetShowAddress(true, false);
    view.SetShowCharacters(true, false);
    view.SetAddressColors(0xC0C0E0, 0, true);
    view.SetCharacterColors(0xC0E0C0, 0, true);
    view.SetHexColors(0xE0C0C0, 0, true);
    view.SetReadOnly(true, true);

    CClientDC screen(&dialog);
    LOGFONT logFont{};
    logFont.lfHeight = -(10 * screen.GetDeviceCaps(LOGPIXELSY) + 36) / 72;
    logFont.lfCharSet = RUSSIAN_CHARSET;
    logFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(logFont.lfFaceName, "Courier New");
    CFont font;
    font.CreateFontIndirect(&logFont);
    view.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), 1);

    // The caret stays on for the picture.
    SetCaretBlinkTime(0);
    view.AttachData(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()), true);
    view.SetFocus();
    UiTesting::PumpUntil([&]() { return CWnd::GetFocus() == &view; });
    // As after dragging from byte 0x14 to 0x3A: the selection, and the caret on the last byte.
    // The caret moves first, since a caret move ends the selection.
    view.MoveCaret(0x3A - static_cast<int>(view.GetCaretPosition()), false);
    view.SetSelection(0x14, 0x3A, true, true);
    UiTesting::Pump();

    RECT client;
    dialog.GetClientRect(&client);
    POINT origin{0, 0};
    dialog.ClientToScreen(&origin);
    std::printf("ready %ld %ld %ld %ld\n", static_cast<long>(origin.x), static_cast<long>(origin.y),
                static_cast<long>(client.right), static_cast<long>(client.bottom));
    std::fflush(stdout);
    UiTesting::PumpUntil([&]() { return Exists(until); }, until.empty() ? 5000 : 60000);
}

}  // namespace

int main(int argc, char** argv) {
    std::string until;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--until") == 0) until = argv[i + 1];
    }
    if (!AfxWinInit(1, argv)) {
        std::fprintf(stderr, "hexview_showcase needs a display.\n");
        return 1;
    }
    const std::vector<BYTE> bytes = SampleBytes();
    {
        ShowcaseDialog dialog;
        UiTesting::RunModal(dialog, [&](CDialog&) { Show(dialog, bytes, until); }, 120);
    }
    AfxWinTerm();
    return 0;
}
