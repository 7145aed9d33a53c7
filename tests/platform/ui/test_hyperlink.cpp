// The link label: how it takes a static's place, what the mouse does over its text and beside
// it, which addresses it hands on, what a failure shows, and the real opening of an address.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include "DialogTemplate.h"
#include "LayerGdi.h"
#include "HyperLink.h"
#include "Layer.h"
#include "Recorders.h"
#include "TestFiles.h"
#include "UiRecorders.h"
#include "UiTesting.h"

namespace {

using UiTesting::Pump;
using UiTesting::PumpUntil;

constexpr int IDC_SITE = 201;
constexpr int IDC_MAIL = 202;
constexpr int IDC_NAME = 203;

// All four template items share these two styles. The group, border, tab stop and button styles
// are added item by item below.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The first label is much wider than its text, so the mouse can be beside the text on it.
const DialogItemTemplate kItems[] = {
    {ControlClass::Static, IDC_SITE, "https://site.example/", 10, 10, 200, 10, kChild | WS_GROUP},
    {ControlClass::Static, IDC_MAIL, "", 10, 30, 60, 10, kChild | WS_GROUP},
    {ControlClass::Edit, IDC_NAME, "", 10, 50, 100, 14, kChild | WS_BORDER | WS_TABSTOP},
    {ControlClass::Button, IDOK, "OK", 10, 70, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// The item count is worked out from the array's size, so a control added to kItems needs no second
// change here.
const DialogTemplate kTemplate = {
    0, "Link test", 230, 90, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
    "MS Shell Dlg", 8, kItems, sizeof(kItems) / sizeof(kItems[0]),
};

constexpr char kMailAddress[] = "mailto:someone@site.example";

// Both labels are plain members, tied to their controls during the dialog's data exchange. The
// tests reach them through the dialog object, which must therefore outlive the modal run.
class LinkDialog : public CDialog {
public:
    LinkDialog() { InitModalIndirect(&kTemplate); }

    CHyperLink site;  // its address is its text
    CHyperLink mail;  // no text: it shows its address

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_SITE, site);
        DDX_Control(pDX, IDC_MAIL, mail);
    }
    // The base handler runs first because that is where an MFC dialog does its first data
    // exchange, which ties mail to its control. The address is then set on a label that already
    // has its window, so it also has to reach the screen.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        mail.SetLinkAddress(kMailAddress);
        return TRUE;
    }
};

// GetLinkRect answers in the label's client coordinates. One corner is converted and the size is
// carried over unchanged, since right and bottom lie one past the last pixel. A rectangle of 0, 0,
// 120, 14 whose corner is at 500, 300 on the screen becomes x 500, y 300, width 120, height 14.
wxRect LinkRectOnScreen(const CHyperLink& link) {
    RECT rect;
    link.GetLinkRect(&rect);
    POINT corner = {rect.left, rect.top};
    link.ClientToScreen(&corner);
    return wxRect(corner.x, corner.y, rect.right - rect.left, rect.bottom - rect.top);
}

// This moves the real pointer, so the label gets its events from the window system. One Pump may
// not see all of the result, which is why the tests go on to wait with PumpUntil.
void MoveMouseTo(const wxPoint& screenPoint) {
    wxUIActionSimulator simulator;
    simulator.MouseMove(screenPoint);
    Pump();
}

// What the label shows on the screen: its text, and the empty part beside it.
struct LabelPicture {
    wxImage text;
    // One pixel taken from beside the text. IsInk needs it as the starting point from which it
    // measures how strongly a colour was laid on.
    wxColour background;
};

// Copies the pixels of the label's window, from the text's rectangle and a strip 10 pixels wide to
// its right. The strip must still lie on the label, so this suits the wide site label and not one
// that fits its text closely.
LabelPicture PictureOf(const CHyperLink& link) {
    wxWindow* label = layer::ToWindow(link.m_hWnd);
    RECT rect;
    link.GetLinkRect(&rect);
    const wxSize size(rect.right - rect.left, rect.bottom - rect.top);
    wxBitmap bitmap(size.x + 10, size.y);
    wxMemoryDC memory(bitmap);
    wxClientDC window(label);
    memory.Blit(0, 0, size.x + 10, size.y, &window, rect.left, rect.top);
    // The bitmap has to be released from the memory DC before it is read, since wxWidgets does not
    // allow its use elsewhere while it is selected.
    memory.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    // The sample comes from the middle of the extra strip, in the top row. With a text 120 pixels
    // wide the bitmap has 130 columns and the sample is column 125, clear of the last letter.
    const wxColour background(image.GetRed(size.x + 5, 0), image.GetGreen(size.x + 5, 0),
                              image.GetBlue(size.x + 5, 0));
    // The strip is cut off again, so the loops over the picture and the width used for the
    // underline concern the text alone.
    return {image.GetSubImage(wxRect(wxPoint(0, 0), size)), background};
}

// Whether the pixel is ink of the colour: the colour laid over the background with at least
// half of its strength, as smoothed edges and thin lines are drawn.
bool IsInk(const LabelPicture& picture, int x, int y, const wxColour& colour) {
    const wxImage& image = picture.text;
    const double pixel[] = {double(image.GetRed(x, y)), double(image.GetGreen(x, y)),
                            double(image.GetBlue(x, y))};
    const double back[] = {double(picture.background.Red()), double(picture.background.Green()),
                           double(picture.background.Blue())};
    const double ink[] = {double(colour.Red()), double(colour.Green()), double(colour.Blue())};
    // Projects the pixel on the line from background to ink: 0 is pure background, 1 is pure ink.
    // On white with ink 0, 0, 238, the pixel 127, 127, 246 gives 65433 / 130339, about 0.502, and
    // counts; 128, 128, 247 gives about 0.498 and does not. The colour must differ from the
    // background, as length is the divisor.
    double dot = 0;
    double length = 0;
    for (int i = 0; i < 3; ++i) {
        dot += (pixel[i] - back[i]) * (ink[i] - back[i]);
        length += (ink[i] - back[i]) * (ink[i] - back[i]);
    }
    const double strength = dot / length;
    // Strength alone would accept other dark colours, so the squared distance from that line is
    // measured too. On white, a pixel of the full visited colour has a strength of about 0.8
    // towards the link colour but lies some 110 away from the line, far beyond the 30 allowed.
    double distance = 0;
    for (int i = 0; i < 3; ++i) {
        const double expected = back[i] + strength * (ink[i] - back[i]);
        distance += (pixel[i] - expected) * (pixel[i] - expected);
    }
    return strength >= 0.5 && distance < 30 * 30;
}

// The colour the label draws its text in now: the theme's link colour, or its visited one
// (Adwaita's #1B6ACB and #15539E, in the tests' light theme).
wxColour LinkColour(const CHyperLink& link) { return layer::ToWxColour(link.GetLinkColor()); }

// A row drawn almost all the way across in the colour: the underline.
bool HasUnderline(const LabelPicture& picture, const wxColour& colour) {
    const int width = picture.text.GetWidth();
    for (int y = 0; y < picture.text.GetHeight(); ++y) {
        int count = 0;
        for (int x = 0; x < width; ++x) count += IsInk(picture, x, y, colour) ? 1 : 0;
        // Nine tenths of the width, kept in whole numbers to avoid rounding: a text 120 pixels
        // wide needs 108 ink pixels in one row. Strokes of letters have gaps between them and stay
        // below that.
        if (count * 10 >= width * 9) return true;
    }
    return false;
}

// Adds up the ink of the whole text. The tests compare it with 0 or with a small minimum, because
// the exact number depends on the font and its smoothing.
int CountInk(const LabelPicture& picture, const wxColour& colour) {
    int count = 0;
    for (int y = 0; y < picture.text.GetHeight(); ++y) {
        for (int x = 0; x < picture.text.GetWidth(); ++x) {
            count += IsInk(picture, x, y, colour) ? 1 : 0;
        }
    }
    return count;
}

// The pixels drawn in the colour's full strength.
int CountFull(const LabelPicture& picture, const wxColour& colour) {
    int count = 0;
    for (int y = 0; y < picture.text.GetHeight(); ++y) {
        for (int x = 0; x < picture.text.GetWidth(); ++x) {
            count += std::abs(picture.text.GetRed(x, y) - colour.Red()) <= 3 &&
                             std::abs(picture.text.GetGreen(x, y) - colour.Green()) <= 3 &&
                             std::abs(picture.text.GetBlue(x, y) - colour.Blue()) <= 3
                         ? 1
                         : 0;
        }
    }
    return count;
}

// Hints would lie over the label on the screen.
void HideHint(const CHyperLink& link) { layer::ToWindow(link.m_hWnd)->UnsetToolTip(); }

TEST(HyperLink, TakesTheStaticsPlaceAndShowsItsAddress) {
    LinkDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        for (CHyperLink* link : {&dialog.site, &dialog.mail}) {
            ASSERT_NE(link->m_hWnd, nullptr);
            // The dialog must hand back the very member object and not a temporary wrapper, which
            // shows that the label has taken over the control.
            EXPECT_EQ(d.GetDlgItem(link->GetDlgCtrlID()), link);
            // The template does not give this style, so the label has to add it. On Windows a
            // static without it lets the mouse pass through to its parent.
            EXPECT_TRUE(link->GetStyle() & SS_NOTIFY);
            EXPECT_TRUE(link->IsWindowVisible());
        }
        EXPECT_EQ(dialog.site.GetDlgCtrlID(), IDC_SITE);
        EXPECT_EQ(dialog.mail.GetDlgCtrlID(), IDC_MAIL);

        // Without an address of its own, the text is the address.
        std::string text;
        dialog.site.GetWindowText(text);
        EXPECT_EQ(text, "https://site.example/");
        EXPECT_EQ(dialog.site.GetLinkAddress(), "https://site.example/");
        EXPECT_EQ(UiTesting::HintOf(&dialog.site), "https://site.example/");
        // Without a text, the address is shown.
        dialog.mail.GetWindowText(text);
        EXPECT_EQ(text, kMailAddress);
        EXPECT_EQ(UiTesting::HintOf(&dialog.mail), kMailAddress);

        // The text sits at the label's top left and is narrower than the wide label; the
        // narrow one grew to hold all of its text.
        RECT link;
        RECT client;
        dialog.site.GetLinkRect(&link);
        dialog.site.GetClientRect(&client);
        EXPECT_EQ(link.left, 0);
        EXPECT_EQ(link.top, 0);
        EXPECT_GT(link.right, 20);
        // The hover and click tests rely on this: a point near the right end of the label is
        // beside the text only while the text is much shorter than the label.
        EXPECT_LT(link.right, client.right / 2);
        dialog.mail.GetLinkRect(&link);
        dialog.mail.GetClientRect(&client);
        wxWindow* mail = layer::ToWindow(dialog.mail.m_hWnd);
        // The link's width has to be the measured width of the text in the label's own font, so no
        // blank part of the label counts as link.
        EXPECT_EQ(link.right, mail->GetTextExtent(kMailAddress).x);
        EXPECT_GE(client.right, link.right);

        // Statics take no focus, so the first tab stop still has it.
        EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(IDC_NAME));
    });
}

TEST(HyperLink, UnderlinesAndShowsTheHandOnlyWhileTheMouseIsOverTheText) {
    LinkDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog&) {
        HideHint(dialog.site);
        wxWindow* label = layer::ToWindow(dialog.site.m_hWnd);
        const wxRect text = LinkRectOnScreen(dialog.site);
        ASSERT_FALSE(text.IsEmpty());
        const auto hovered = [&] { return label->GetCursor().IsOk(); };
        const wxColour kLinkColour = LinkColour(dialog.site);
        EXPECT_EQ(kLinkColour, wxColour(0x1B, 0x6A, 0xCB));

        EXPECT_GT(CountInk(PictureOf(dialog.site), kLinkColour), 20);
        EXPECT_FALSE(HasUnderline(PictureOf(dialog.site), kLinkColour));

        MoveMouseTo(wxPoint(text.x + text.width / 2, text.y + 1));
        EXPECT_TRUE(PumpUntil(hovered));
        EXPECT_TRUE(PumpUntil([&] { return HasUnderline(PictureOf(dialog.site), kLinkColour); }));

        // Beside the text, at the far end of the wide label: no link there.
        MoveMouseTo(label->ClientToScreen(wxPoint(label->GetClientSize().x - 5, 1)));
        EXPECT_TRUE(PumpUntil([&] { return !hovered(); }));
        EXPECT_TRUE(PumpUntil([&] { return !HasUnderline(PictureOf(dialog.site), kLinkColour); }));

        MoveMouseTo(wxPoint(text.x + 2, text.y + 1));
        EXPECT_TRUE(PumpUntil(hovered));
        // Off the label altogether.
        MoveMouseTo(wxPoint(text.x + 2, text.GetBottom() + 40));
        EXPECT_TRUE(PumpUntil([&] { return !hovered(); }));
        EXPECT_TRUE(PumpUntil([&] { return !HasUnderline(PictureOf(dialog.site), kLinkColour); }));
    });
}

TEST(HyperLink, AClickOnTheTextOpensTheAddressAndMarksTheLinkVisited) {
    testsupport::RecordingLinks links;
    testsupport::RecordingMessages messages;
    LinkDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        HideHint(dialog.site);
        RECT text;
        dialog.site.GetLinkRect(&text);
        RECT client;
        dialog.site.GetClientRect(&client);
        // Beside the text, at the far end of the wide label, nothing happens.
        UiTesting::ClickAt(&dialog.site, POINT{client.right - 5, 2});
        Pump();
        EXPECT_TRUE(links.opened.empty());
        EXPECT_FALSE(dialog.site.GetVisited());

        const wxColour kLinkColour = LinkColour(dialog.site);
        EXPECT_GT(CountFull(PictureOf(dialog.site), kLinkColour), 20);
        UiTesting::ClickAt(&dialog.site, POINT{text.right / 2, text.top + 2});
        ASSERT_TRUE(PumpUntil([&] { return !links.opened.empty(); }));
        EXPECT_EQ(links.opened, std::vector<std::string>{"https://site.example/"});
        EXPECT_TRUE(dialog.site.GetVisited());
        // Drawn in the visited colour from now on.
        // (The theme's two blues are near each other: the full colour of the text's pixels
        // tells them apart.)
        EXPECT_TRUE(PumpUntil([&] { return CountFull(PictureOf(dialog.site), kLinkColour) == 0; }));
        const wxColour kVisitedColour = LinkColour(dialog.site);
        EXPECT_EQ(kVisitedColour, wxColour(0x15, 0x53, 0x9E));
        EXPECT_GT(CountFull(PictureOf(dialog.site), kVisitedColour), 20);

        UiTesting::ClickAt(&dialog.mail, POINT{3, 3});
        ASSERT_TRUE(PumpUntil([&] { return links.opened.size() == 2; }));
        EXPECT_EQ(links.opened[1], kMailAddress);
        EXPECT_TRUE(UiTesting::IsRunning(d));
    });
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(links.beeps, 0);
}

TEST(HyperLink, AFailedOpeningRingsAndSaysWhyAndTheDialogGoesOn) {
    // The text given here is the reason for the failure. It has to come back in the message box
    // below, after the label's own first line.
    testsupport::RecordingLinks links("Nothing here opens it.");
    testsupport::RecordingMessages messages;
    LinkDialog dialog;
    const INT_PTR result = UiTesting::RunModal(dialog, [&](CDialog& d) {
        UiTesting::ClickAt(&dialog.site, POINT{3, 3});
        ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
        EXPECT_TRUE(UiTesting::IsRunning(d));
        // Pressing OK and getting IDOK back proves that the dialog still takes input after the
        // failure and was not ended by it.
        UiTesting::Click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(links.opened, std::vector<std::string>{"https://site.example/"});
    EXPECT_EQ(links.beeps, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open hyperlink:\n\nNothing here opens it.");
    EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_FALSE(dialog.site.GetVisited());
}

TEST(HyperLink, OnlyWebAndMailAddressesAreHandedOn) {
    struct Case {
        const char* address;
        bool handedOn;
    };
    // The scheme is matched without regard to case, something must follow it, and blanks or
    // control characters anywhere refuse the address. Characters such as $, & and ; are accepted
    // and must be handed on unchanged.
    const Case cases[] = {
        {"https://site.example/a?b=1&c=$(id);d", true},
        {"HTTP://SITE.EXAMPLE", true},
        {"ftp://files.site.example/pub/", true},
        {"mailto:someone@site.example", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"site.example", false},
        {"https://", false},
        {"mailto:", false},
        {"https://site.example/a b", false},
        {"https://site.example/\n--help", false},
        {"https://site.example/\t", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // New recorders and a new label for each case, so counts start at zero and no visited mark
        // is carried over. The label has no window here, so FollowLink must manage without one.
        testsupport::RecordingLinks links;
        testsupport::RecordingMessages messages;
        CHyperLink link;
        link.SetLinkAddress(c.address);
        EXPECT_EQ(link.FollowLink(), c.handedOn ? TRUE : FALSE) << c.address;
        if (c.handedOn) {
            EXPECT_EQ(links.opened, std::vector<std::string>{c.address});
            EXPECT_TRUE(messages.shown.empty()) << c.address;
            EXPECT_TRUE(link.GetVisited()) << c.address;
        } else {
            EXPECT_TRUE(links.opened.empty()) << c.address;
            EXPECT_EQ(links.beeps, 1) << c.address;
            ASSERT_EQ(messages.shown.size(), 1u) << c.address;
            const std::string prefix = "Unable to open hyperlink:\n\n";
            EXPECT_EQ(messages.shown[0].text.substr(0, prefix.size()), prefix) << c.address;
            // The wording of the reason is left open, but more than 10 characters must follow the
            // prefix, so an empty or token reason fails.
            EXPECT_GT(messages.shown[0].text.size(), prefix.size() + 10) << c.address;
            EXPECT_FALSE(link.GetVisited()) << c.address;
        }
    }
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid after the variable changes.
        if (const char* old = getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { setenv(m_name, m_old.c_str(), 1); }

private:
    // Only the pointer is kept, and the destructor uses it again, so the name must outlive the
    // object. The string literals passed below do.
    const char* m_name;
    std::string m_old;
};

// Notes what the toolkit logs, which the program would show in a window of its own.
class RecordingLog : public wxLog {
public:
    // SetActiveTarget returns the target it replaces without deleting it. The destructor puts that
    // one back, so wxLog is not left pointing at a destroyed object.
    RecordingLog() { m_previous = wxLog::SetActiveTarget(this); }
    ~RecordingLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<std::string> logged;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override {
        logged.push_back(layer::FromWx(text));
    }

private:
    wxLog* m_previous = nullptr;
};

// Whether the desktop names a program for web addresses; the real opening would start it.
bool DesktopHasAWebProgram() {
    using DefaultForScheme = void* (*)(const char*);
    using Unref = void (*)(void*);
    // The functions are looked up among the libraries already loaded into the process, so the test
    // needs neither GLib's headers nor a link to it. The two types above must match GLib's own
    // signatures.
    auto lookup = reinterpret_cast<DefaultForScheme>(
        dlsym(RTLD_DEFAULT, "g_app_info_get_default_for_uri_scheme"));
    auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    // When the question cannot be asked, the answer is yes: the caller then skips its test and
    // does not risk starting a real browser.
    if (lookup == nullptr || unref == nullptr) return true;
    void* program = lookup("https");
    // GLib returns a reference that the caller owns. After it is given up, the pointer is only
    // compared with null.
    if (program != nullptr) unref(program);
    return program != nullptr;
}

TEST(HyperLink, TheDesktopGetsTheAddressAsOneArgumentAndAFailureIsOursToTell) {
    if (DesktopHasAWebProgram()) GTEST_SKIP() << "a program for web addresses would start";
    // Takes away any recorder, so that FollowLink goes through the real opening.
    SetHyperLinkSink(nullptr);
    testsupport::TempFolder folder;
    // The desktop's opener, as the toolkit finds it on the PATH: it writes down its arguments.
    const std::string opener = folder / "xdg-open";
    const std::string arguments = folder / "arguments";
    {
        // The inner block closes the stream before the script is run. Linux refuses to execute a
        // file that is still open for writing.
        std::ofstream script(opener);
        // Each argument gets its own bracketed line, so an address that was split would show up as
        // several lines. The output is written under another name and then renamed, so the waiting
        // test never reads half a file. The full path /bin/mv is needed because PATH will hold
        // nothing but the test's folder.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << arguments
               << ".part'\n/bin/mv '" << arguments << ".part' '" << arguments << "'\n";
    }
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    // A shell that read this address would run the touch command and leave a file named ran in the
    // folder. ${IFS} stands where a shell command needs a blank, since an address with a real
    // blank is refused before it is handed on.
    const std::string address = "https://site.example/a?b=1&c=$(touch${IFS}" + folder.Path() +
                                "/ran);d=`id`|x";
    testsupport::RecordingMessages messages;
    RecordingLog log;
    CHyperLink link;
    link.SetLinkAddress(address.c_str());
    {
        ScopedVariable path("PATH", folder.Path());
        EXPECT_TRUE(link.FollowLink());
        // The opener is a separate process, so FollowLink can return before the script has written
        // anything. PATH stays changed until the file is there.
        ASSERT_TRUE(PumpUntil([&] { return testsupport::Exists(arguments); }, 10000));
    }
    std::ifstream written(arguments);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(text.str(), "[" + address + "]\n");
    EXPECT_FALSE(testsupport::Exists(folder / "ran"));
    EXPECT_TRUE(messages.shown.empty());

    {
        // This folder does not exist, so no opener can be found. The single message checked below
        // must come from this call, as the list was still empty before it.
        ScopedVariable path("PATH", folder / "nowhere");
        EXPECT_FALSE(link.FollowLink());
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Unable to open hyperlink:\n\nNo program on this desktop opens this address, or it "
              "could not be started.");
    // Messages that wxLog still holds back are sent to the target first, so the empty list really
    // means that nothing was logged. The streamed front() is evaluated only when the check fails,
    // when the list has an entry.
    wxLog::FlushActive();
    EXPECT_TRUE(log.logged.empty()) << log.logged.front();
}

}  // namespace
