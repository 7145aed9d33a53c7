// How the dialog looks on the desktops people run. Dark themes: each column of the hex view and
// the About box's link stand out from their backgrounds by 4.5:1 in both themes, measured from
// what is drawn, and a change of the theme while the program runs shows at the next paint.
// Scaled screens: the view's character cell in device pixels doubles at GDK_SCALE=2 (measured in
// a child process that runs at that scale), its text drawn at the screen's resolution. Screen
// readers: the view's accessible role, name and description, and the pick buttons' names. The
// pick buttons' hands come from their 32-pixel images at scale 2.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "Accessibility.h"
#include "Colors.h"
#include "ExtractDlg.h"
#include "HexEditBase.h"
#include "HexRowText.h"
#include "HyperLink.h"
#include "Layer.h"
#include "PanelHexView.h"
#include "Recorders.h"
#include "TestFiles.h"
#include "UiRecorders.h"
#include "UiTesting.h"

namespace {

using UiTesting::Pump;
using UiTesting::PumpUntil;
using UiTesting::TextOf;

constexpr double kLeastContrast = 4.5;

// A picture in device pixels: of the view as it paints itself into a bitmap made like its
// window's (at the window's content scale), or of a window as the display shows it.
struct Picture {
    int width = 0;
    int height = 0;
    double scale = 1;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The pixels of a bitmap, taken out of its DC.
Picture PictureOf(const CBitmap& bitmap, int logicalWidth) {
    Picture picture;
    const SIZE size = bitmap.GetBitmapDimension();
    picture.width = size.cx;
    picture.height = size.cy;
    picture.scale = static_cast<double>(size.cx) / std::max(logicalWidth, 1);
    std::vector<BYTE> bits(static_cast<std::size_t>(size.cx) * size.cy * 4);
    bitmap.GetBitmapBits(static_cast<DWORD>(bits.size()), bits.data());
    for (std::size_t i = 0; i + 3 < bits.size(); i += 4) picture.pixels.push_back(RGB(bits[i + 2], bits[i + 1], bits[i]));
    return picture;
}

Picture RenderView(CWnd& view) {
    RECT client;
    view.GetClientRect(&client);
    CClientDC screen(&view);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, client.right, client.bottom);
    CBitmap* previous = memory.SelectObject(&bitmap);
    PrintWindow(view.m_hWnd, memory.GetSafeHdc(), 0);
    memory.SelectObject(previous);
    return PictureOf(bitmap, client.right);
}

Picture OnScreen(CWnd* window) {
    const UiTesting::ScreenPicture shown = UiTesting::PictureOnScreen(window);
    RECT client;
    window->GetClientRect(&client);
    Picture picture;
    picture.width = shown.width;
    picture.height = shown.height;
    picture.scale = static_cast<double>(shown.width) / std::max<LONG>(client.right, 1);
    picture.pixels = shown.pixels;
    return picture;
}

// A logical rectangle in the picture's device pixels, a pixel inside its edges.
RECT ToDevice(const Picture& picture, const RECT& logical) {
    const auto device = [&](LONG value) { return static_cast<LONG>(value * picture.scale + 0.5); };
    return RECT{std::max<LONG>(device(logical.left) + 1, 0), std::max<LONG>(device(logical.top) + 1, 0),
                std::min<LONG>(device(logical.right) - 1, picture.width),
                std::min<LONG>(device(logical.bottom) - 1, picture.height)};
}

// What a reader sees of an area: its background (the colour most of it has) and its text (the
// colour that stands out most from that), and the contrast between the two.
struct TextOnBackground {
    COLORREF background = 0;
    COLORREF text = 0;
    double contrast = 0;
};

TextOnBackground Measure(const Picture& picture, const RECT& area) {
    std::map<COLORREF, int> counts;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) ++counts[picture.At(x, y)];
    }
    TextOnBackground seen;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            seen.background = colour;
        }
    }
    for (const auto& entry : counts) {
        const double contrast = colors::ContrastRatio(entry.first, seen.background);
        if (contrast > seen.contrast) {
            seen.contrast = contrast;
            seen.text = entry.first;
        }
    }
    return seen;
}

std::string Hex(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

CPanelHexView& ViewOf(CDialog& dialog) {
    auto* view = dynamic_cast<CPanelHexView*>(dialog.GetDlgItem(IDC_HEXVIEW));
    EXPECT_NE(view, nullptr) << "1012 is the hex view";
    return *view;
}

// Text in all three columns: letters in the character column, not dots.
std::string WriteTextFile(const testsupport::TempFolder& folder) {
    std::string text;
    while (text.size() < 4096) text += "The quick brown fox jumps over the lazy dog. 0123456789 ";
    const std::string path = folder / "text.bin";
    testsupport::WriteBytes(path, testsupport::Bytes(text.begin(), text.end()));
    return path;
}

class DesktopLooksTest : public ::testing::Test {
protected:
    // Unfolds the panel and shows the file, chosen with the input's "...".
    void ShowFile(CDialog& d, const std::string& path) {
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        Pump();
        choosers.Choose(path);
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_INPUT));
        ASSERT_TRUE(PumpUntil([&] { return ViewOf(d).HasData(); }));
        Pump();
    }

    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;
    testsupport::ScriptedFileDialogs choosers;
};

TEST_F(DesktopLooksTest, EachColumnsTextStandsOutFromItsBackgroundInBothThemes) {
    const std::string path = WriteTextFile(folder);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CPanelHexView& view = ViewOf(d);
        UiTesting::SetThemeName("Adwaita");
        ASSERT_FALSE(IsDarkTheme());
        // An empty view is all its own background: the light grey it always had.
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        Pump();
        const Picture empty = RenderView(view);
        EXPECT_TRUE(std::all_of(empty.pixels.begin(), empty.pixels.end(),
                                [](COLORREF pixel) { return pixel == RGB(210, 210, 210); }));
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        Pump();
        ShowFile(d, path);
        view.SetFocus();
        Pump();

        const CPanelHexView::Palette light = CPanelHexView::ThemePalette(false);
        const COLORREF lightBackgrounds[] = {light.address, light.hex, light.characters};
        COLORREF lightHighlight = 0;
        for (const char* theme : {"Adwaita", "Adwaita-dark", "Adwaita"}) {
            // The theme changes while the program runs; the next paint shows it.
            UiTesting::SetThemeName(theme);
            const bool dark = std::string(theme) == "Adwaita-dark";
            ASSERT_EQ(IsDarkTheme() != FALSE, dark) << theme;
            // The first two bytes selected: the theme's selection colours, as they are now.
            view.SetSelection(0, 1, false, true);
            Pump();
            const Picture picture = RenderView(view);
            const hexview::HexGeometry& geometry = view.GetGeometry();
            const hexview::HexScrollPosition& scroll = view.GetState().scroll;
            const RECT columns[] = {geometry.AddressColumn(scroll), geometry.HexColumn(scroll),
                                    geometry.CharColumn(scroll)};
            const char* names[] = {"address", "hex", "character"};
            for (int i = 0; i < 3; ++i) {
                RECT area = ToDevice(picture, columns[i]);
                // Below the first row, away from the selection.
                area.top += static_cast<LONG>(geometry.Layout().nRowHeight * picture.scale);
                const TextOnBackground seen = Measure(picture, area);
                std::printf("%s, %s column: text %s on %s, %.2f:1\n", theme, names[i], Hex(seen.text).c_str(),
                            Hex(seen.background).c_str(), seen.contrast);
                EXPECT_GE(seen.contrast, kLeastContrast) << theme << ", " << names[i] << " column";
                if (!dark) {
                    // The light palette's colours, exactly as they always were.
                    EXPECT_EQ(seen.background, lightBackgrounds[i]) << names[i];
                    EXPECT_EQ(seen.text, light.text) << names[i];
                } else {
                    // The light colour's hue at a low lightness, with light text.
                    EXPECT_LT(colors::Lightness(seen.background), 0.3) << names[i];
                    EXPECT_TRUE(Near(seen.background,
                                     colors::WithLightness(lightBackgrounds[i], colors::Lightness(seen.background)), 2))
                        << names[i] << ": " << Hex(seen.background) << " has the hue of " << Hex(lightBackgrounds[i]);
                    EXPECT_GT(colors::Lightness(seen.text), 0.8) << names[i];
                }
            }
            // The view's own background, beside the columns, follows the theme too.
            const COLORREF inset = picture.At(0, picture.height - 1);
            if (dark) {
                EXPECT_LT(colors::Lightness(inset), 0.3) << Hex(inset);
            } else {
                EXPECT_EQ(inset, RGB(210, 210, 210)) << Hex(inset);
            }
            // The selection in the theme's highlight colour as it is now.
            const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
            RECT selected = ToDevice(picture, columns[1]);
            selected.bottom = selected.top + static_cast<LONG>(geometry.Layout().nRowHeight * picture.scale) - 2;
            selected.right = selected.left + static_cast<LONG>(4 * geometry.Layout().nCharWidth * picture.scale);
            EXPECT_EQ(Measure(picture, selected).background, highlight) << theme << ": " << Hex(highlight);
            if (!dark && lightHighlight == 0) lightHighlight = highlight;
            if (dark) {
                EXPECT_NE(highlight, lightHighlight) << "the dark theme has its own highlight";
            }
        }
    });
}

TEST_F(DesktopLooksTest, TheAboutBoxLinkStandsOutInBothThemesVisitedOrNot) {
    CAboutDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto* link = dynamic_cast<CHyperLink*>(d.GetDlgItem(IDC_WEB_ADDRESS));
        ASSERT_NE(link, nullptr);
        for (const char* theme : {"Adwaita", "Adwaita-dark"}) {
            UiTesting::SetThemeName(theme);
            for (const bool visited : {false, true}) {
                link->SetVisited(visited ? TRUE : FALSE);
                Pump();
                RECT text;
                link->GetLinkRect(&text);
                const Picture picture = OnScreen(link);
                ASSERT_GT(picture.width, 0);
                const TextOnBackground seen = Measure(picture, ToDevice(picture, text));
                std::printf("%s, link%s: text %s on %s, %.2f:1 (drawn in %s)\n", theme, visited ? " visited" : "",
                            Hex(seen.text).c_str(), Hex(seen.background).c_str(), seen.contrast,
                            Hex(link->GetLinkColor()).c_str());
                EXPECT_GE(seen.contrast, kLeastContrast) << theme << (visited ? ", visited" : "");
                EXPECT_TRUE(Near(seen.text, link->GetLinkColor(), 24)) << Hex(seen.text);
                EXPECT_GE(colors::ContrastRatio(link->GetLinkColor(), seen.background), kLeastContrast);
            }
        }
        UiTesting::SetThemeName("Adwaita");
        // The theme's own link blue where it reaches the contrast already (Adwaita's #1B6ACB).
        link->SetVisited(FALSE);
        EXPECT_EQ(link->GetLinkColor(), RGB(0x1B, 0x6A, 0xCB)) << Hex(link->GetLinkColor());
    });
}

// The view's cell and text as the process's scale draws them: the cell in logical pixels, the
// row pitch and the height of the address digits' ink in device pixels, and how many device
// pixels of the first address differ from the same text drawn straight into a bitmap at that
// scale (none, when the view paints at the screen's resolution rather than enlarging a picture
// made at scale 1).
struct CellMeasure {
    double scale = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int pitch = 0;
    int ink = 0;
    double mismatch = 1;
    int icon = 0;  // the side of the icon image that the start pick button shows, 0 for none of its own
};

// The side of the icon's own image that the button shows on the screen at its window's scale:
// 32 or 16 when one of the icon's images stands on the button pixel for pixel (its transparent
// pixels aside), 0 when none does (an image enlarged for the scale, say).
int IconImageShown(CWnd* button, UINT icon) {
    const layer::IconHandle* handle = layer::FromIconHandle(LoadIcon(icon));
    if (handle == nullptr) return 0;
    const UiTesting::ScreenPicture shown = UiTesting::PictureOnScreen(button);
    for (const wxBitmap& bitmap : handle->images) {  // largest first
        const wxImage image = bitmap.ConvertToImage();
        const int side = image.GetWidth();
        for (int top = 0; top + side <= shown.height; ++top) {
            for (int left = 0; left + side <= shown.width; ++left) {
                bool same = true;
                for (int y = 0; y < side && same; ++y) {
                    for (int x = 0; x < side && same; ++x) {
                        if (image.IsTransparent(x, y)) continue;
                        same = shown.At(left + x, top + y) ==
                               RGB(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                    }
                }
                if (same) return side;
            }
        }
    }
    return 0;
}

CellMeasure MeasureCell(CPanelHexView& view) {
    CellMeasure measure;
    const Picture picture = RenderView(view);
    const hexview::HexGeometry& geometry = view.GetGeometry();
    const HexLayout& layout = geometry.Layout();
    measure.scale = picture.scale;
    measure.cellWidth = static_cast<int>(layout.nCharWidth);
    measure.cellHeight = static_cast<int>(layout.nRowHeight);

    const RECT column = geometry.AddressColumn(view.GetState().scroll);
    const RECT area = ToDevice(picture, column);
    COLORREF background = 0, text = 0;
    view.GetAddressColors(background, text);
    // The bands of device rows with ink in the address column.
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = area.top; y < area.bottom; ++y) {
        bool ink = false;
        for (int x = area.left; x < area.right && !ink; ++x) ink = picture.At(x, y) != background;
        if (ink && !inBand) bands.emplace_back(y, y + 1);
        if (ink) bands.back().second = y + 1;
        inBand = ink;
    }
    if (bands.size() >= 3) {
        measure.pitch = bands[2].first - bands[1].first;
        for (const auto& band : bands) measure.ink = std::max(measure.ink, band.second - band.first);
    }

    // The first row's address drawn by the test itself, with the view's font and colours.
    RECT client;
    view.GetClientRect(&client);
    CClientDC screen(&view);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, client.right, client.bottom);
    CBitmap* previous = memory.SelectObject(&bitmap);
    CFont font;
    font.Attach(reinterpret_cast<HGDIOBJ>(view.SendMessage(WM_GETFONT)));
    CFont* previousFont = memory.SelectObject(&font);
    RECT row{column.left, column.top, column.right, column.top + static_cast<LONG>(layout.nRowHeight)};
    memory.FillSolidRect(&row, background);
    memory.SetTextColor(text);
    memory.SetBkColor(background);
    memory.SetBkMode(OPAQUE);
    RECT at = hexview::RowRect(column, 0, layout.nRowHeight);  // where the paint draws row 0
    memory.DrawText("00000000", 8, &at, DT_SINGLELINE | DT_NOPREFIX);
    memory.SelectObject(previousFont);
    font.Detach();
    memory.SelectObject(previous);
    const Picture reference = PictureOf(bitmap, client.right);
    RECT first = ToDevice(picture, row);
    int differing = 0, all = 0;
    for (int y = first.top; y < first.bottom; ++y) {
        for (int x = first.left; x < first.right; ++x) {
            ++all;
            if (!Near(picture.At(x, y), reference.At(x, y), 8)) ++differing;
        }
    }
    measure.mismatch = all > 0 ? static_cast<double>(differing) / all : 1;
    return measure;
}

// The image on the start pick button, enabled by a selection (a disabled one shows it dimmed).
int PickIconShown(CDialog& d) {
    CHexEditBase& view = ViewOf(d);
    view.SetFocus();
    EXPECT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &view; }));
    UiTesting::PressKey(VK_RIGHT, false, true);
    EXPECT_TRUE(PumpUntil([&] { return d.GetDlgItem(IDC_PICK_START)->IsWindowEnabled() != FALSE; }));
    Pump();
    return IconImageShown(d.GetDlgItem(IDC_PICK_START), IDI_HAND_LEFT);
}

std::string ToText(const CellMeasure& m) {
    std::ostringstream text;
    text << m.scale << ' ' << m.cellWidth << ' ' << m.cellHeight << ' ' << m.pitch << ' ' << m.ink << ' '
         << m.mismatch << ' ' << m.icon;
    return text.str();
}

CellMeasure FromText(const std::string& text) {
    CellMeasure m;
    std::istringstream in(text);
    in >> m.scale >> m.cellWidth >> m.cellHeight >> m.pitch >> m.ink >> m.mismatch >> m.icon;
    return m;
}

// Run by the next test in a child process at GDK_SCALE=2: writes its measure to the file that
// KELTO_CELL_REPORT names.
TEST_F(DesktopLooksTest, DISABLED_MeasureTheViewsCellAtThisScale) {
    const char* report = std::getenv("KELTO_CELL_REPORT");
    ASSERT_NE(report, nullptr);
    const std::string path = WriteTextFile(folder);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        ShowFile(d, path);
        CellMeasure measure = MeasureCell(ViewOf(d));
        measure.icon = PickIconShown(d);
        std::ofstream(report) << ToText(measure) << '\n';
    });
}

// The measure of the view in a child process of this test program with the given settings of
// the environment ("GDK_SCALE=2").
CellMeasure MeasureInChild(const testsupport::TempFolder& folder, const std::string& settings) {
    const std::string report = folder / "cell.txt";
    const std::string log = folder / "cell.log";
    std::remove(report.c_str());
    const std::string command = settings + " KELTO_CELL_REPORT='" + report + "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests"
                                " --gtest_filter=DesktopLooksTest.DISABLED_MeasureTheViewsCellAtThisScale"
                                " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream logged(log);
    const std::string output((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    std::ifstream in(report);
    std::string line;
    EXPECT_TRUE(std::getline(in, line)) << output;
    return FromText(line);
}

TEST_F(DesktopLooksTest, TheViewsCellInDevicePixelsDoublesAtScaleTwo) {
    const std::string path = WriteTextFile(folder);
    CellMeasure one;
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        ShowFile(d, path);
        one = MeasureCell(ViewOf(d));
        one.icon = PickIconShown(d);
    });
    const CellMeasure two = MeasureInChild(folder, "GDK_SCALE=2");
    std::printf("scale 1: %s\nscale 2: %s\n", ToText(one).c_str(), ToText(two).c_str());

    EXPECT_EQ(one.scale, 1.0);
    EXPECT_EQ(two.scale, 2.0);
    // The same cell in logical pixels, so the same bytes a row and rows a view...
    EXPECT_EQ(two.cellWidth, one.cellWidth);
    EXPECT_EQ(two.cellHeight, one.cellHeight);
    // ...and twice the device pixels: the rows twice as far apart, the digits twice as tall.
    ASSERT_GT(one.pitch, 0);
    EXPECT_EQ(one.pitch, one.cellHeight);
    EXPECT_EQ(two.pitch, 2 * one.pitch);
    EXPECT_NEAR(two.ink, 2 * one.ink, 2);
    // Drawn at the screen's resolution: as the font draws the text itself at that scale.
    EXPECT_LT(one.mismatch, 0.01);
    EXPECT_LT(two.mismatch, 0.01);
    // The hand on the pick button: its 16-pixel image at scale 1, its 32-pixel one at scale 2.
    EXPECT_EQ(one.icon, 16);
    EXPECT_EQ(two.icon, 32);
}

TEST_F(DesktopLooksTest, TheViewsFontFollowsTheDesktopsTextScaling) {
    const std::string path = WriteTextFile(folder);
    CellMeasure one;
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        ShowFile(d, path);
        one = MeasureCell(ViewOf(d));
    });
    // Text scaled by 1.5 (GNOME's "Large Text" is 1.25): the 10-point font takes 1.5 times the
    // pixels, at scale 1.
    const CellMeasure large = MeasureInChild(folder, "GDK_DPI_SCALE=1.5");
    std::printf("text 1: %s\ntext 1.5: %s\n", ToText(one).c_str(), ToText(large).c_str());
    EXPECT_EQ(large.scale, 1.0);
    EXPECT_GE(large.cellHeight * 10, one.cellHeight * 13);
    EXPECT_LE(large.cellHeight * 10, one.cellHeight * 17);
    EXPECT_GE(large.cellWidth * 10, one.cellWidth * 13);
    EXPECT_LE(large.cellWidth * 10, one.cellWidth * 17);
    EXPECT_EQ(large.pitch, large.cellHeight);
}

TEST_F(DesktopLooksTest, AScreenReaderFindsTheViewsRoleNameAndDescriptionAndThePicksNames) {
    const std::string path = WriteTextFile(folder);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CPanelHexView& view = ViewOf(d);
        AccessibleInfo info = GetAccessibleInfo(view.m_hWnd);
        EXPECT_EQ(info.role, "text");
        EXPECT_EQ(info.name, "Hex view of the input file");
        EXPECT_EQ(GetAccessibleInfo(d.GetDlgItem(IDC_PICK_START)->m_hWnd).name, "Pick start address");
        EXPECT_EQ(GetAccessibleInfo(d.GetDlgItem(IDC_PICK_END)->m_hWnd).name, "Pick end address");
        EXPECT_EQ(GetAccessibleInfo(d.GetDlgItem(IDC_PICK_START)->m_hWnd).role, "push button");

        ShowFile(d, path);
        view.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &view; }));
        EXPECT_EQ(GetAccessibleInfo(view.m_hWnd).description, "Caret at 0x0 (0)    Selection: 0x0 (0) bytes");
        // The accessible object is the one of the widget with the keyboard focus, which a
        // screen reader follows.
        wxWindow* top = layer::ToWindow(d.m_hWnd);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top->GetHandle()));
        ASSERT_NE(focus, nullptr);
        AtkObject* focused = gtk_widget_get_accessible(focus);
        EXPECT_STREQ(atk_object_get_name(focused), "Hex view of the input file");
        EXPECT_EQ(atk_object_get_role(focused), ATK_ROLE_TEXT);

        // The description follows the caret and the selection, as the status line does.
        UiTesting::PressKey(VK_RIGHT, false, true);
        UiTesting::PressKey(VK_RIGHT, false, true);
        Pump();
        EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), "Caret at 0x1 (1)    Selection: 0x2 (2) bytes");
        EXPECT_EQ(GetAccessibleInfo(view.m_hWnd).description, TextOf(d, IDC_PANEL_HELP));
        EXPECT_STREQ(atk_object_get_description(focused), "Caret at 0x1 (1)    Selection: 0x2 (2) bytes");
        // A notice on the line (a search without a match) leaves the caret in the description.
        d.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText("no such text anywhere");
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_NEXT, BN_CLICKED), 0);
        Pump();
        EXPECT_NE(TextOf(d, IDC_PANEL_HELP).rfind("Caret at", 0), 0u) << TextOf(d, IDC_PANEL_HELP);
        EXPECT_EQ(GetAccessibleInfo(view.m_hWnd).description.rfind("Caret at 0x", 0), 0u)
            << GetAccessibleInfo(view.m_hWnd).description;
        // Without a file the description is the line's reason.
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText((folder / "missing.bin").c_str());
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP).find("cannot show") != std::string::npos; }))
            << TextOf(d, IDC_PANEL_HELP);
        EXPECT_EQ(GetAccessibleInfo(view.m_hWnd).description, TextOf(d, IDC_PANEL_HELP));
    });
}

}  // namespace
