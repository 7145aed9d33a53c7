// The layer's rules that need no window: dialog units, file filters, message box and file
// chooser styles, message box line breaks, resizable dialogs' layouts, key codes, and the lookup
// of message maps.
// chooser styles, key codes, the lookup of message maps, and the arithmetic of colours for
// light and dark themes.
#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include "DialogLayout.h"
#include "DialogTemplate.h"
#include "Colors.h"
#include "Layer.h"
#include "Menu.h"
#include "MessageText.h"

namespace {

TEST(DialogUnits, RectanglesRoundLikeTheTemplateSays) {
    struct Case {
        wxSize base;
        int x, y, cx, cy;
        wxRect expected;
    };
    const Case cases[] = {
        // x 7 * 7 / 4 = 12.25 -> 12; right edge 37 * 7 / 4 = 64.75 -> 65.
        {{7, 16}, 7, 9, 30, 8, {12, 18, 53, 16}},
        // Halves round away from zero: 2 * 6 / 4 = 3, 6 * 6 / 4 = 9; y 1 * 12 / 8 = 1.5 -> 2.
        {{6, 12}, 2, 1, 4, 4, {3, 2, 6, 6}},
        {{8, 17}, 0, 0, 284, 294, {0, 0, 568, 625}},
        // A one-unit-high divider stays at least a pixel high with a small font.
        {{6, 13}, 7, 171, 270, 1, {11, 278, 405, 2}},
    };
    for (const Case& c : cases) {
        // Both edges are scaled and rounded on their own, and the size is their difference. For
        // the divider with base 6 by 13, the top is 171 * 13 / 8 = 277.875, so 278, and the bottom
        // is 172 * 13 / 8 = 279.5, so 280, which makes it 2 pixels high.
        EXPECT_EQ(layer::MapDialogRect(c.base, c.x, c.y, c.cx, c.cy), c.expected)
            << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
    }
}

TEST(DialogUnits, NeighboursShareTheirEdge) {
    // Two controls that touch in the template touch on the screen, whatever the rounding.
    for (int baseX = 5; baseX <= 11; ++baseX) {
        for (int x = 0; x < 40; ++x) {
            // Rounding the width by itself would fail here. With base 5 and x 1, the left edge
            // 1.25 becomes 1 and the width 16.25 becomes 16, ending at 17, while the neighbour
            // starts at 14 * 5 / 4 = 17.5, so 18.
            const wxRect left = layer::MapDialogRect({baseX, 15}, x, 0, 13, 14);
            const wxRect right = layer::MapDialogRect({baseX, 15}, x + 13, 0, 20, 14);
            // GetRight is the last column inside the rectangle, so the neighbour must start one
            // further on.
            ASSERT_EQ(left.GetRight() + 1, right.GetLeft()) << "base " << baseX << " x " << x;
        }
    }
}

TEST(FileFilters, AllFilesMatchesNamesWithoutADot) {
    // On Windows *.* matches names without a dot as well, but a plain wildcard match insists on
    // the dot. Only the pattern changes; the same characters in the description stay.
    EXPECT_EQ(ConvertFileFilter("All Files (*.*)|*.*||"), "All Files (*.*)|*");
    const wxString pattern = wxString::FromUTF8(ConvertFileFilter("All Files (*.*)|*.*||"))
                                 .AfterFirst('|');
    // Matched as the desktop's chooser matches, where a leading dot is no special case.
    for (const char* name : {"README", "archive.tar.gz", ".profile", "data.bin"}) {
        EXPECT_TRUE(wxMatchWild(pattern, name, false)) << name;
    }
}

TEST(FileFilters, PairsAndPatternListsKeepTheirOrder) {
    struct Case {
        const char* filter;
        const char* expected;
    };
    // The closing bars are dropped, and a filter without them is accepted. In a list, *.* is
    // replaced where it stands and its neighbours are kept. An empty filter, or one of bars alone,
    // gives an empty string.
    const Case cases[] = {
        {"Binary (*.bin)|*.bin|All Files (*.*)|*.*||", "Binary (*.bin)|*.bin|All Files (*.*)|*"},
        {"Images|*.png;*.*;*.gif||", "Images|*.png;*;*.gif"},
        {"Text|*.txt", "Text|*.txt"},
        {"", ""},
        {"||", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertFileFilter(c.filter), c.expected) << c.filter;
}

TEST(MessageBoxes, IconFollowsTheFlagsAndExclamationWhenNoneIsAsked) {
    struct Case {
        UINT type;
        long icon;
    };
    const Case cases[] = {
        {MB_OK, wxICON_WARNING},
        {MB_ICONEXCLAMATION, wxICON_WARNING},
        {MB_ICONHAND, wxICON_ERROR},
        {MB_ICONINFORMATION, wxICON_INFORMATION},
        {MB_ICONQUESTION, wxICON_QUESTION},
    };
    for (const Case& c : cases) {
        const long style = layer::MessageBoxStyle(c.type);
        EXPECT_EQ(style & wxICON_MASK, c.icon) << std::hex << c.type;
        EXPECT_TRUE(style & wxOK);
        EXPECT_FALSE(style & (wxCANCEL | wxYES_NO));
    }
}

TEST(MessageBoxes, AQuestionHasYesAndNoWithNoAsTheDefaultWhenAsked) {
    struct Case {
        UINT type;
        bool noIsDefault;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, true},
        {MB_YESNO | MB_ICONQUESTION, false},
    };
    for (const Case& c : cases) {
        const long style = layer::MessageBoxStyle(c.type);
        // wxYES_NO is made of two bits, so the masked value is compared as a whole. A plain truth
        // test would pass with just one of the buttons.
        EXPECT_EQ(style & wxYES_NO, wxYES_NO) << std::hex << c.type;
        EXPECT_FALSE(style & (wxOK | wxCANCEL)) << std::hex << c.type;
        EXPECT_EQ((style & wxNO_DEFAULT) != 0, c.noIsDefault) << std::hex << c.type;
        EXPECT_EQ(style & wxICON_MASK, wxICON_QUESTION) << std::hex << c.type;
    }
}

TEST(FileChoosers, OpenNeedsAnExistingFileAndSaveAsksBeforeReplacing) {
    FileDialogRequest request{};
    request.open = true;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    // The overwrite flag is passed for opening too, and must have no effect there. The demand for
    // an existing file comes from opening itself, as no flag in the request asks for it.
    EXPECT_EQ(layer::FileDialogStyle(request), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    request.open = false;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    EXPECT_EQ(layer::FileDialogStyle(request), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    request.flags = OFN_HIDEREADONLY;
    EXPECT_EQ(layer::FileDialogStyle(request), wxFD_SAVE);
}

TEST(Keys, VirtualKeysAndToolkitKeysCorrespond) {
    struct Case {
        int toolkit;
        UINT virtualKey;
    };
    const Case cases[] = {
        {WXK_RETURN, VK_RETURN}, {WXK_ESCAPE, VK_ESCAPE}, {WXK_TAB, VK_TAB},
        {WXK_SPACE, VK_SPACE},   {WXK_LEFT, VK_LEFT},     {WXK_PAGEDOWN, VK_NEXT},
        {WXK_F4, VK_F4},         {'a', 'A'},              {'7', '7'},
        {WXK_DELETE, VK_DELETE}, {WXK_ALT, VK_MENU},      {WXK_WINDOWS_MENU, VK_APPS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layer::VirtualKeyFromWx(c.toolkit), c.virtualKey) << c.toolkit;
        // The round trip starts from the virtual key, because two toolkit keys can share one: both
        // Return and the keypad's Enter become VK_RETURN. The keypad key is therefore checked in
        // one direction only, below.
        EXPECT_EQ(layer::VirtualKeyFromWx(layer::WxKeyFromVirtualKey(c.virtualKey)), c.virtualKey);
    }
    EXPECT_EQ(layer::VirtualKeyFromWx(WXK_NUMPAD_ENTER), VK_RETURN);
}

// A command target with a base and a derived map, to see which handler a command reaches.
class BaseTarget : public CCmdTarget {
public:
    std::vector<std::string> calls;

protected:
    void OnSave() { calls.push_back("base save"); }
    void OnOpen() { calls.push_back("base open"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
    ON_COMMAND(10, &BaseTarget::OnSave)
    ON_COMMAND(11, &BaseTarget::OnOpen)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
protected:
    // This hides the base's method and does not override it, since neither is virtual. Which one
    // runs is decided by the message maps alone.
    void OnSave() { calls.push_back("derived save"); }
    void OnRecent(UINT id) { calls.push_back("recent " + std::to_string(id)); }
    void OnClicked() { calls.push_back("clicked"); }
    DECLARE_MESSAGE_MAP()
};

// Number 10 appears twice, once as a command and once as a control with EN_CHANGE. Lookup must
// compare the notification code as well as the id, or the two would be mixed up.
BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
    ON_COMMAND(10, &DerivedTarget::OnSave)
    ON_COMMAND_RANGE(20, 29, &DerivedTarget::OnRecent)
    ON_CONTROL(EN_CHANGE, 10, &DerivedTarget::OnClicked)
END_MESSAGE_MAP()

TEST(MessageMaps, TheDerivedMapComesFirstThenTheBase) {
    DerivedTarget target;
    // Id 10 is in both maps and the derived entry must win, while 11 is found only in the base. 20
    // and 29 check that both ends of the range belong to it.
    EXPECT_TRUE(target.OnCmdMsg(10, CN_COMMAND));
    EXPECT_TRUE(target.OnCmdMsg(11, CN_COMMAND));
    EXPECT_TRUE(target.OnCmdMsg(20, CN_COMMAND));
    EXPECT_TRUE(target.OnCmdMsg(29, CN_COMMAND));
    EXPECT_TRUE(target.OnCmdMsg(10, EN_CHANGE));
    // 30 lies just past the range, and 11 is mapped as a command but not for EN_CHANGE. Both must
    // report that nobody handled them and leave calls unchanged.
    EXPECT_FALSE(target.OnCmdMsg(30, CN_COMMAND));
    EXPECT_FALSE(target.OnCmdMsg(11, EN_CHANGE));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"derived save", "base open", "recent 20",
                                                      "recent 29", "clicked"}));
}

TEST(Menus, ItemsKeepTheirOrderIdsAndTexts) {
    CMenu menu;
    menu.AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 16, "&About");
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(menu.GetMenuItemID(0), SC_CLOSE);
    // A separator takes up a position but has the id 0, while a position past the end gives -1, so
    // a caller can tell them apart.
    EXPECT_EQ(menu.GetMenuItemID(1), 0u);
    EXPECT_EQ(menu.GetMenuItemID(2), 16u);
    EXPECT_EQ(menu.GetMenuItemID(3), static_cast<UINT>(-1));
    std::string text;
    // The result is the length of the text with its ampersand, 6 for "&About". An id that is not
    // in the menu gives 0.
    EXPECT_EQ(menu.GetMenuString(16, text, MF_BYCOMMAND), 6);
    EXPECT_EQ(text, "&About");
    EXPECT_EQ(menu.GetMenuString(99, text, MF_BYCOMMAND), 0);
}

// Whether `wrapped` is `text` with line breaks added: each added break takes the place of a space
// or follows a '/'. Removing them gives the text back.
bool OnlyBreaksAdded(const std::string& text, const std::string& wrapped) {
    std::size_t i = 0;
    for (std::size_t j = 0; j < wrapped.size(); ++j) {
        if (i < text.size() && wrapped[j] == text[i]) {
            ++i;
        } else if (wrapped[j] == '\n' && i < text.size() && text[i] == ' ') {
            ++i;  // the break in the place of a space
        } else if (wrapped[j] == '\n' && i > 0 && text[i - 1] == '/') {
            // a break after a '/'
        } else {
            return false;
        }
    }
    return i == text.size();
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        lines.push_back(text.substr(begin, end - begin));
    }
    lines.push_back(text.substr(begin));
    return lines;
}

TEST(MessageText, LinesBreakAtWordsWithinTheWidthAndALongPathAfterASlash) {
    // Every character one pixel wide, lines at most 20.
    const auto measure = [](const std::string& line) { return static_cast<int>(line.size()); };
    struct Case {
        std::string text;
        std::string wrapped;
    };
    const Case cases[] = {
        {"Short text.", "Short text."},
        {"", ""},
        {"Exactly twenty chars", "Exactly twenty chars"},
        {"Exactly twenty chars!", "Exactly twenty\nchars!"},
        {"The range was copied to file out.bin", "The range was copied\nto file out.bin"},
        // The text's own breaks stay, and each of its lines wraps by itself.
        {"First line that runs on.\nDo you want it?", "First line that runs\non.\nDo you want it?"},
        {"Two\n\nbreaks", "Two\n\nbreaks"},
        // A path that fits on a line of its own goes there whole.
        {"Cut into /tmp/abc/def.bin now", "Cut into\n/tmp/abc/def.bin now"},
        // A longer one breaks after its slashes, as many parts on a line as fit.
        {"Cut into /tmp/a-long-folder/another-folder/file.bin now?",
         "Cut into /tmp/\na-long-folder/\nanother-folder/\nfile.bin now?"},
        {"/srv/x/yy/zzz/a-very-long-file-name-without-slashes.bin",
         "/srv/x/yy/zzz/\na-very-long-file-name-without-slashes.bin"},
        // A long word without a slash stays whole on a line of its own.
        {"See abcdefghijklmnopqrstuvwxyz here", "See\nabcdefghijklmnopqrstuvwxyz\nhere"},
    };
    for (const Case& c : cases) {
        const std::string wrapped = layer::WrapMessageText(c.text, 20, measure);
        EXPECT_EQ(wrapped, c.wrapped) << c.text;
        EXPECT_TRUE(OnlyBreaksAdded(c.text, wrapped)) << c.text;
        for (const std::string& line : LinesOf(wrapped)) {
            if (line.find(' ') != std::string::npos) {
                EXPECT_LE(line.size(), 20u) << line;
            }
        }
    }
}

TEST(MessageText, TheProgramsLongMessagesWrapAtAboutSixtyCharacters) {
    // A font whose letters are 7 pixels wide and whose spaces are 3: lines of at most 420 pixels.
    const auto measure = [](const std::string& line) {
        int width = 0;
        for (char c : line) width += c == ' ' ? 3 : 7;
        return width;
    };
    EXPECT_EQ(layer::MessageTextWidth(7), 420);
    EXPECT_EQ(layer::MessageTextWidth(9), 540);
    EXPECT_EQ(layer::MessageTextWidth(11), 600) << "never wider than 600 pixels";
    const std::string question =
        "The output file /dev/shm/kelto-trial/a-rather-long-folder-name/and-another-one-inside-it/"
        "piece.bin lies on a file system kept in memory (tmpfs). The range that leaves the input file "
        "would exist only in memory until the output is copied elsewhere: a power loss or a restart "
        "would lose it.\nDo you want to cut it there?";
    const std::string wrapped = layer::WrapMessageText(question, 420, measure);
    EXPECT_TRUE(OnlyBreaksAdded(question, wrapped));
    const std::vector<std::string> lines = LinesOf(wrapped);
    EXPECT_GE(lines.size(), 6u);
    for (const std::string& line : lines) EXPECT_LE(measure(line), 420) << line;
    EXPECT_EQ(lines.back(), "Do you want to cut it there?");
}

// A resizable dialog's smallest size is its template's, or the work area's where that is smaller;
// the layout keeps each named control's template rectangle in pixels.
TEST(DialogLayouts, TheSmallestSizeIsTheTemplatesOrTheWorkAreasAndEachRuleHasItsRectangle) {
    const DialogItemTemplate items[] = {
        {ControlClass::Edit, 10, "", 10, 10, 100, 14, WS_CHILD},
        {ControlClass::Button, 11, "...", 115, 10, 20, 14, WS_CHILD},
        {ControlClass::Static, IDC_STATIC, "label", 10, 30, 40, 8, WS_CHILD},
    };
    const DialogItemLayout rules[] = {{10, kGrowsWide}, {11, kMovesRight}, {99, kMovesDown}};
    const DialogTemplate dialog = {0, "Grows", 140, 50, WS_POPUP | WS_THICKFRAME, 0, "MS Shell Dlg", 8,
                                   items, 3, rules, 3};
    const wxSize base(8, 16);  // 2 pixels a unit across, 2 down
    const layer::DialogLayout roomy = layer::MakeDialogLayout(dialog, base, wxSize(1000, 1000));
    EXPECT_EQ(roomy.templateClient, wxSize(280, 100));
    EXPECT_EQ(roomy.smallestClient, wxSize(280, 100));
    ASSERT_EQ(roomy.entries.size(), 2u) << "a rule for a control that the template lacks is left out";
    EXPECT_EQ(roomy.entries[0].id, 10);
    EXPECT_EQ(roomy.entries[0].templateRect, wxRect(20, 20, 200, 28));
    EXPECT_EQ(roomy.entries[1].edges, kMovesRight);
    EXPECT_EQ(roomy.entries[1].templateRect, wxRect(230, 20, 40, 28));
    EXPECT_EQ(layer::MakeDialogLayout(dialog, base, wxSize(1000, 80)).smallestClient, wxSize(280, 80));
    EXPECT_EQ(layer::MakeDialogLayout(dialog, base, wxSize(200, 1000)).smallestClient, wxSize(200, 100));
}

TEST(Colors, ContrastIsWcagsRatioOfRelativeLuminances) {
    EXPECT_DOUBLE_EQ(colors::ContrastRatio(RGB(0, 0, 0), RGB(255, 255, 255)), 21.0);
    EXPECT_DOUBLE_EQ(colors::ContrastRatio(RGB(255, 255, 255), RGB(0, 0, 0)), 21.0);
    EXPECT_DOUBLE_EQ(colors::ContrastRatio(RGB(90, 90, 90), RGB(90, 90, 90)), 1.0);
    // Known pairs: mid grey on white, and Adwaita-dark's link blue on its window (3.25:1).
    EXPECT_NEAR(colors::ContrastRatio(RGB(118, 118, 118), RGB(255, 255, 255)), 4.54, 0.01);
    EXPECT_NEAR(colors::ContrastRatio(RGB(0x35, 0x84, 0xE4), RGB(0x35, 0x35, 0x35)), 3.25, 0.01);
}

TEST(Colors, ALightnessChangeKeepsHueAndSaturation) {
    EXPECT_NEAR(colors::Lightness(RGB(210, 210, 210)), 210 / 255.0, 1e-9);
    EXPECT_EQ(colors::WithLightness(RGB(224, 192, 192), colors::Lightness(RGB(224, 192, 192))), RGB(224, 192, 192));
    // Pale red at a fifth of the lightness: dark red, its green and blue still equal.
    const COLORREF dark = colors::WithLightness(RGB(224, 192, 192), 0.2);
    EXPECT_NEAR(colors::Lightness(dark), 0.2, 0.005);
    EXPECT_GT(GetRValue(dark), GetGValue(dark));
    EXPECT_EQ(GetGValue(dark), GetBValue(dark));
    EXPECT_EQ(colors::WithLightness(RGB(192, 192, 224), 0.2), RGB(0x22, 0x22, 0x44));
    EXPECT_EQ(colors::WithLightness(RGB(10, 200, 30), 1.0), RGB(255, 255, 255));
    EXPECT_EQ(colors::WithLightness(RGB(10, 200, 30), 0.0), RGB(0, 0, 0));
}

TEST(Colors, WithContrastMovesTheLightnessJustFarEnough) {
    const COLORREF darkGrey = RGB(0x35, 0x35, 0x35);
    const COLORREF blue = RGB(0x35, 0x84, 0xE4);
    const COLORREF lighter = colors::WithContrast(blue, darkGrey, 4.5);
    EXPECT_GE(colors::ContrastRatio(lighter, darkGrey), 4.5);
    EXPECT_LT(colors::ContrastRatio(lighter, darkGrey), 4.65) << "no lighter than it takes";
    EXPECT_GT(colors::Lightness(lighter), colors::Lightness(blue));
    EXPECT_GT(GetBValue(lighter), GetRValue(lighter)) << "still blue";
    // On a light background a colour is made darker; one that reaches the contrast stays.
    const COLORREF paleBlue = RGB(0x80, 0xB0, 0xF0);
    const COLORREF darker = colors::WithContrast(paleBlue, RGB(0xF6, 0xF5, 0xF4), 4.5);
    EXPECT_GE(colors::ContrastRatio(darker, RGB(0xF6, 0xF5, 0xF4)), 4.5);
    EXPECT_LT(colors::Lightness(darker), colors::Lightness(paleBlue));
    EXPECT_EQ(colors::WithContrast(RGB(0x1B, 0x6A, 0xCB), RGB(0xF6, 0xF5, 0xF4), 4.5), RGB(0x1B, 0x6A, 0xCB));
    // Past what white or black can give: the best of the two.
    EXPECT_EQ(colors::WithContrast(RGB(120, 120, 120), RGB(128, 128, 128), 21), RGB(0, 0, 0));
}

}  // namespace
