// What the window layer gives the hex view beyond what the control's own tests reach: timers
// through PreTranslateMessage, drawing with clipping and text backgrounds, fonts by pitch, scroll
// bar values, the key state and clipboard format names.
#include <cstring>

#include "HexViewInput.h"
#include "HexViewWindowFixture.h"

namespace {

using namespace hexviewtest;

// A window of a class of its own that counts its timer ticks and stops after the third.
class Ticker : public CWnd {
public:
    int ticks = 0;

protected:
    // Ignores other timer ids. The count rises before it is compared, so KillTimer runs on exactly
    // the third tick; if the kill did not take effect, a later tick would push `ticks` past 3,
    // which the test checks for.
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        if (nIDEvent != 5) return;
        if (++ticks == 3) {
            EXPECT_TRUE(KillTimer(m_hWnd, 5)) << "killed from its own tick";
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Ticker, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

// Notes the timer messages that pass PreTranslateMessage on their way to a window.
class TimerDialog : public HexViewDialog {
public:
    int preTranslated = 0;
    HWND watched = nullptr;

    // Counts before handing the message on, and returns the base class's answer unchanged, so
    // watching a timer does not alter whether its message is dispatched.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_TIMER && pMsg->hwnd == watched) ++preTranslated;
        return HexViewDialog::PreTranslateMessage(pMsg);
    }
};

// The message loop runs inside PumpUntil, so ticks arrive only while the test waits there. Three
// stages follow each other: a timer that kills itself, a slower one used as a clock to show that
// the first stays silent, and one on the dialog itself.
TEST(HexViewLayerServices, TimersTickThroughPreTranslateMessageUntilKilled) {
    WNDCLASS windowClass{};
    // The class does nothing of its own; the Ticker object receives its messages once Create has
    // tied the window to it.
    windowClass.lpfnWndProc = &::DefWindowProc;
    windowClass.lpszClassName = "KeltoTicker";
    ASSERT_TRUE(AfxRegisterClass(&windowClass));
    TimerDialog dialog;
    RunInDialog(dialog, [&]() {
        Ticker ticker;
        ASSERT_TRUE(ticker.Create("KeltoTicker", "", WS_CHILD, RECT{0, 0, 10, 10}, &dialog, 77));
        // Must be set before the timer starts, or early ticks would pass uncounted and the later
        // comparison with 3 would fail.
        dialog.watched = ticker.m_hWnd;
        EXPECT_EQ(SetTimer(ticker.m_hWnd, 5, 10, nullptr), 5u);
        EXPECT_TRUE(UiTesting::PumpUntil([&]() { return ticker.ticks >= 3; }));
        // A timer five times as slow, on another window, ticks once: by then a fourth tick of
        // the first one would have come.
        Ticker clock;
        ASSERT_TRUE(clock.Create("KeltoTicker", "", WS_CHILD, RECT{0, 0, 10, 10}, &dialog, 78));
        EXPECT_EQ(SetTimer(clock.m_hWnd, 5, 50, nullptr), 5u);
        EXPECT_TRUE(UiTesting::PumpUntil([&]() { return clock.ticks >= 1; }));
        EXPECT_EQ(ticker.ticks, 3);
        // One pass for each tick of the first window; the clock's tick carries another window
        // handle and is not counted.
        EXPECT_EQ(dialog.preTranslated, 3);
        // Both calls fail for different reasons: timer 5 was already killed in its third tick, and
        // timer 6 was never set.
        EXPECT_FALSE(KillTimer(ticker.m_hWnd, 5));
        EXPECT_FALSE(KillTimer(ticker.m_hWnd, 6));
        // A dialog's timer ticks too, through its own PreTranslateMessage, until killed.
        dialog.watched = dialog.m_hWnd;
        // Starts again from zero, because the three ticks of the first window would already
        // satisfy the wait for two below.
        dialog.preTranslated = 0;
        EXPECT_EQ(SetTimer(dialog.m_hWnd, 5, 10, nullptr), 5u);
        EXPECT_TRUE(UiTesting::PumpUntil([&]() { return dialog.preTranslated >= 2; }));
        EXPECT_TRUE(KillTimer(dialog.m_hWnd, 5));
        EXPECT_FALSE(KillTimer(dialog.m_hWnd, 5));
    });
}

// Pixels of a bitmap drawn by `draw` through a memory DC.
std::vector<COLORREF> Draw(int width, int height, const std::function<void(CDC&)>& draw) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    // The bitmap has to be selected out again before its bits are read and before it is destroyed,
    // so the previous one is kept for that.
    CBitmap* previous = dc.SelectObject(&bitmap);
    draw(dc);
    dc.SelectObject(previous);
    // Four bytes a pixel, so rows need no padding and the pixels lie end to end: 120 by 40 takes
    // 19200 bytes.
    std::vector<BYTE> bits(static_cast<std::size_t>(width) * height * 4);
    bitmap.GetBitmapBits(static_cast<DWORD>(bits.size()), bits.data());
    std::vector<COLORREF> pixels;
    // The bytes of a pixel come as blue, green, red and an unused one, hence the reversed indexes;
    // the first pixel is RGB(bits[2], bits[1], bits[0]).
    for (std::size_t i = 0; i < bits.size(); i += 4) pixels.push_back(RGB(bits[i + 2], bits[i + 1], bits[i]));
    return pixels;
}

// All drawing happens first, inside the callback, and the pixels are checked afterwards. Three
// layers lie on top of each other: white everywhere, red inside the clip, blue behind the text, so
// the colour at a point tells which layer reached it.
TEST(HexViewLayerServices, DrawingStaysInsideTheClipAndTheTextsRectangle) {
    constexpr COLORREF white = RGB(255, 255, 255);
    constexpr COLORREF red = RGB(255, 0, 0);
    constexpr COLORREF blue = RGB(0, 0, 255);
    const int width = 120;
    const int height = 40;
    CFont font;
    ASSERT_TRUE(font.CreateStockObject(ANSI_FIXED_FONT));
    int zeroWidth = 0;
    const std::vector<COLORREF> pixels = Draw(width, height, [&](CDC& dc) {
        dc.SelectObject(&font);
        dc.GetCharWidth('0', '0', &zeroWidth);
        EXPECT_EQ(dc.GetTextExtent("0", 1).cx, zeroWidth);
        // A length of -1 means the string runs to its terminating null, here four characters.
        EXPECT_EQ(dc.GetTextExtent("0000", -1).cx, 4 * zeroWidth);
        const RECT all{0, 0, width, height};
        // Filled before the clip is selected, so the strips outside the clip have a known colour
        // to keep.
        dc.FillSolidRect(&all, white);
        CRgn clip;
        // The right edge is exclusive: columns 10 to 109 are inside, which is why 109 is expected
        // red and 110 white.
        clip.CreateRectRgn(10, 0, 110, height);
        dc.SelectClipRgn(&clip);
        CBrush brush(red);
        dc.FillRect(&all, &brush);
        // Opaque text: its background under its cells only, cut at its rectangle.
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(blue);
        dc.SetTextColor(white);
        // Room for two cells while four characters are drawn. DT_NOCLIP is not given, so the last
        // two must be cut off.
        RECT text{20, 5, 20 + 2 * zeroWidth, 35};
        dc.DrawText("0000", 4, &text, DT_SINGLELINE | DT_NOPREFIX);
        dc.SelectClipRgn(nullptr);
        // The cast picks the CFont overload, since a bare nullptr would fit several.
        dc.SelectObject(static_cast<CFont*>(nullptr));
    });
    // Pixels are stored row by row from the top, so point (9, 20) is element 20 * 120 + 9 = 2409.
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
    EXPECT_EQ(at(9, 20), white) << "left of the clip";
    EXPECT_EQ(at(10, 20), red);
    EXPECT_EQ(at(109, 20), red);
    EXPECT_EQ(at(110, 20), white) << "right of the clip";
    EXPECT_EQ(at(20, 5), blue) << "the text's own background";
    EXPECT_EQ(at(20 + 2 * zeroWidth - 1, 5), blue);
    EXPECT_EQ(at(20 + 2 * zeroWidth, 5), red) << "the text is cut at its rectangle";
    EXPECT_EQ(at(20, 4), red);
}

// Measures in a fresh memory DC, so nothing selected by an earlier call can affect the width.
int WidthOf(CFont& font, char c) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&font);
    int width = 0;
    dc.GetCharWidth(static_cast<UINT>(c), static_cast<UINT>(c), &width);
    return width;
}

TEST(HexViewLayerServices, FontsFollowTheirPitchAndStockObjectsStay) {
    struct Case {
        const char* face;
        BYTE pitch;
        bool fixed;
    };
    // The first two cases share a face and differ only in pitch, so the requested pitch, and not
    // the name, must decide whether widths are equal.
    const Case cases[] = {{"DejaVu Sans", VARIABLE_PITCH | FF_SWISS, false},
                          {"DejaVu Sans", FIXED_PITCH | FF_SWISS, true},
                          {"Courier New", FIXED_PITCH | FF_MODERN, true},
                          {"", FIXED_PITCH, true}};
    for (const Case& c : cases) {
        LOGFONT logFont{};
        // A negative height asks for a character height of 16, without the internal leading that a
        // positive cell height would include.
        logFont.lfHeight = -16;
        logFont.lfPitchAndFamily = c.pitch;
        std::strcpy(logFont.lfFaceName, c.face);
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&logFont));
        // A narrow and a wide letter have the same width only in a fixed-pitch font.
        EXPECT_EQ(WidthOf(font, 'i') == WidthOf(font, 'W'), c.fixed) << c.face << " " << int(c.pitch);
        LOGFONT back{};
        EXPECT_EQ(font.GetLogFont(&back), static_cast<int>(sizeof(back)));
        EXPECT_EQ(back.lfPitchAndFamily, c.pitch);
    }
    for (int stock : {ANSI_FIXED_FONT, SYSTEM_FIXED_FONT}) {
        LOGFONT logFont{};
        ASSERT_EQ(GetObject(GetStockObject(stock), sizeof(logFont), &logFont), static_cast<int>(sizeof(logFont)));
        // The pitch sits in the two lowest bits; the mask drops the font family stored above them.
        EXPECT_EQ(logFont.lfPitchAndFamily & 0x03, FIXED_PITCH);
        EXPECT_LT(logFont.lfHeight, 0);
        // Deleting a stock object reports success but leaves it usable, as the next line shows. An
        // ordinary font, below, can be deleted only once.
        EXPECT_TRUE(DeleteObject(GetStockObject(stock)));
        EXPECT_NE(GetObject(GetStockObject(stock), sizeof(logFont), &logFont), 0);
    }
    const LOGFONT plain{};
    const HFONT made = CreateFontIndirect(&plain);
    EXPECT_TRUE(DeleteObject(made));
    EXPECT_FALSE(DeleteObject(made));
}

TEST(HexViewLayerServices, ScrollBarsKeepTheirPositionInRangeAndKeysTheirState) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        const HWND view = dialog.view.m_hWnd;
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
        // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, so the requested 500 is cut
        // to it.
        EXPECT_EQ(SetScrollInfo(view, SB_VERT, &info, TRUE), 90) << "the last page starts at 90";
        // SetScrollPos returns the previous position, so 90 comes back although the new one is -4
        // cut to 0.
        EXPECT_EQ(SetScrollPos(view, SB_VERT, -4, TRUE), 90);
        EXPECT_EQ(GetScrollPos(view, SB_VERT), 0);
        SCROLLINFO back{};
        back.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(view, SB_VERT, &back));
        EXPECT_EQ(back.nMax, 99);
        EXPECT_EQ(back.nPage, 10u);
        EXPECT_EQ(back.nTrackPos, 0);
        EXPECT_FALSE(GetScrollInfo(dialog.GetDlgItem(IDOK)->m_hWnd, SB_VERT, &back));

        HoldShift(true);
        // A held key sets the high bit of the SHORT result, which makes it negative. After release
        // the whole value must be 0, toggle bit included.
        EXPECT_LT(GetKeyState(VK_SHIFT), 0);
        HoldShift(false);
        EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    });
    EXPECT_EQ(RegisterClipboardFormat("BinaryData"), RegisterClipboardFormat("BinaryData"));
    EXPECT_NE(RegisterClipboardFormat("BinaryData"), RegisterClipboardFormat("Other"));
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
}

}  // namespace
