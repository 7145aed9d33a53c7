// Statics of dialog templates beyond plain text: icon statics (SS_ICON) and statics inside a
// sunken edge (SS_SUNKEN).
#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "DialogTemplate.h"
#include "Layer.h"
#include "Resource.h"
#include "UiTesting.h"

namespace {

// Builds one dialog from an in-memory template, runs it modally and inspects the wx windows behind
// its controls while it is open. The icon test looks at control types, bitmaps and rectangles. The
// sunken test also reads pixels copied from the dialog, since the edge lies outside the text
// control's own window. Expected positions come from mapping the template's numbers through the
// running dialog, so each rectangle in a test must repeat the one in the item table.
constexpr int IDC_ICON = 301;
constexpr int IDC_MISSING = 302;
constexpr int IDC_NOT_A_NUMBER = 303;
constexpr int IDC_SUNKEN = 304;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DialogItemTemplate kItems[] = {
    {ControlClass::Static, IDC_ICON, "#128", 11, 17, 20, 20, kChild | SS_ICON},
    {ControlClass::Static, IDC_MISSING, "#999", 40, 17, 20, 20, kChild | SS_ICON},
    {ControlClass::Static, IDC_NOT_A_NUMBER, "#12x", 70, 17, 20, 20, kChild | SS_ICON},
    {ControlClass::Static, IDC_SUNKEN, "Inside a sunken edge", 10, 50, 120, 20,
     kChild | WS_GROUP | SS_SUNKEN},
    {ControlClass::Button, IDOK, "OK", 10, 80, 50, 14,
     kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

const DialogTemplate kTemplate = {
    0, "Statics", 150, 100, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
    "MS Shell Dlg", 8, kItems, sizeof(kItems) / sizeof(kItems[0]),
};

class StaticsDialog : public CDialog {
public:
    StaticsDialog() { InitModalIndirect(&kTemplate); }
};

// Converts a template rectangle from dialog units to pixels with the dialog's own base units, so
// expectations follow its font instead of fixed pixel values.
wxRect TemplateRect(CDialog& dialog, int x, int y, int cx, int cy) {
    return layer::MapDialogRect(layer::DialogBaseUnits(layer::ToWindow(dialog.m_hWnd)), x, y, cx,
                                cy);
}

// The id must belong to a control in the template, because the result of GetDlgItem is
// dereferenced unchecked.
wxWindow* WindowOf(CDialog& dialog, int id) {
    return layer::ToWindow(dialog.GetDlgItem(id)->m_hWnd);
}

// What the dialog's client area shows on the screen.
wxImage PictureOf(CDialog& dialog) {
    wxWindow* window = layer::ToWindow(dialog.m_hWnd);
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC screen(window);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    // Releases the bitmap from the memory DC before its pixels are read; wx wants a bitmap
    // deselected before other use.
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

wxColour ColourAt(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST(StaticControls, AnIconStaticShowsItsIconInTheDesktopsIconSize) {
    StaticsDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto* icon = dynamic_cast<wxStaticBitmap*>(WindowOf(d, IDC_ICON));
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(icon->GetBitmap().IsOk());
        EXPECT_EQ(icon->GetBitmap().GetSize(), wxSize(32, 32));
        // Only the position comes from the template; its 20 by 20 units do not scale the 32 by 32
        // icon.
        EXPECT_EQ(icon->GetRect(),
                  wxRect(TemplateRect(d, 11, 17, 20, 20).GetPosition(), wxSize(32, 32)));

        // A number that names no icon, or no number at all: an empty static.
        for (int id : {IDC_MISSING, IDC_NOT_A_NUMBER}) {
            auto* empty = dynamic_cast<wxStaticBitmap*>(WindowOf(d, id));
            ASSERT_NE(empty, nullptr) << id;
            EXPECT_FALSE(empty->GetBitmap().IsOk()) << id;
        }
    });
}

TEST(StaticControls, ASunkenStaticHasItsTextInsideAnEdgeOfShadowAndLight) {
    StaticsDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        wxWindow* text = WindowOf(d, IDC_SUNKEN);
        ASSERT_NE(dynamic_cast<wxStaticText*>(text), nullptr);
        const wxRect edge = TemplateRect(d, 10, 50, 120, 20);
        // Deflate changes the rectangle it is called on, hence the copy. Two pixels go from each
        // side: 120 by 20 at (10, 50) would become 116 by 16 at (12, 52).
        EXPECT_EQ(text->GetRect(), wxRect(edge).Deflate(2));

        const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
        const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
        const int middleX = edge.x + edge.width / 2;
        const int middleY = edge.y + edge.height / 2;
        // Painting may lag behind the dialog's opening, so events are pumped until the left edge
        // shows the shadow colour.
        ASSERT_TRUE(UiTesting::PumpUntil(
            [&] { return ColourAt(PictureOf(d), edge.GetLeft(), middleY) == shadow; }));
        const wxImage image = PictureOf(d);
        EXPECT_EQ(ColourAt(image, middleX, edge.GetTop()), shadow);
        // GetRight and GetBottom name the last pixel inside the rectangle: x 10 with width 120
        // gives 129.
        EXPECT_EQ(ColourAt(image, edge.GetRight(), middleY), light);
        EXPECT_EQ(ColourAt(image, middleX, edge.GetBottom()), light);
        // Outside the edge, the dialog's own background.
        EXPECT_EQ(ColourAt(image, edge.GetLeft() - 2, middleY),
                  ColourAt(image, edge.GetRight() + 2, middleY));
        // Equal colours on both sides would also match if shadow spilled past the edge, so that
        // case is excluded here.
        EXPECT_NE(ColourAt(image, edge.GetLeft() - 2, middleY), shadow);
    });
}

}  // namespace
