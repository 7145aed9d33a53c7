// The About box: its version line for the program's own and other version records, its texts
// and link, the ways it closes, and a link that cannot be opened.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "AboutDialog.h"
#include "AboutDlg.h"
#include "Recorders.h"
#include "UiRecorders.h"
#include "UiTesting.h"

namespace {

using UiTesting::PumpUntil;
using UiTesting::TextOf;

// The program's version record with another file version.
res::VersionRecord WithFileVersion(unsigned first, unsigned second, unsigned third,
                                   unsigned fourth) {
    // Copies the program's record, so the constant one stays as it is; the copy still shares the
    // array of texts. The dereference relies on VS_VERSION_INFO being 1, the one number for which
    // FindVersionRecord does not return nullptr.
    res::VersionRecord record = *res::FindVersionRecord(VS_VERSION_INFO);
    // Each part must fit in 16 bits, or it would run into its neighbour: 2 and 10 give 0x0002000A,
    // 300 and 4 give 0x012C0004.
    record.fixed.dwFileVersionMS = (first << 16) | second;
    record.fixed.dwFileVersionLS = (third << 16) | fourth;
    return record;
}

TEST(AboutBox, TheVersionLineShowsTheFileVersionOfTheRecord) {
    const res::VersionRecord other = WithFileVersion(2, 10, 300, 4);
    // The largest value in the outermost parts gives the halves 0xFFFF0000 and 0x0000FFFF; parts
    // read as signed 16-bit numbers would come out as -1.
    const res::VersionRecord highest = WithFileVersion(65535, 0, 0, 65535);
    res::VersionRecord noNumbers = WithFileVersion(1, 2, 3, 4);
    // Clearing the signature alone marks the fixed numbers as absent, though 1, 2, 3 and 4 still
    // stand in the record; the line must then keep its %d marks, as it does with no record.
    noNumbers.fixed.dwSignature = 0;  // no fixed version numbers in it
    struct Case {
        const char* name;
        const res::VersionRecord* record;
        std::string line;
    };
    const Case cases[] = {
        {"the program's own", res::FindVersionRecord(VS_VERSION_INFO), "Kelto Version 1.2.0.1"},
        {"another build's", &other, "Kelto Version 2.10.300.4"},
        {"the largest parts", &highest, "Kelto Version 65535.0.0.65535"},
        {"none", nullptr, "Kelto Version %d.%d.%d.%d"},
        {"one without version numbers", &noNumbers, "Kelto Version %d.%d.%d.%d"},
    };
    for (const Case& c : cases) {
        CAboutDlg dialog(c.record);
        // Declared outside the script because the text has to be read while the box is open and
        // compared after its window is gone.
        std::string line;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            line = TextOf(d, IDC_VERSION_LINE);
            UiTesting::PressKey(VK_ESCAPE);
        });
        EXPECT_EQ(line, c.line) << c.name;
    }
}

// Each %d takes the next of the four numbers and %% becomes one percent sign. In the third case 2,
// 10, 300 and 4 run together as 2103004, and the fifth %d stays as text because no number is left
// for it.
TEST(AboutBox, TheVersionLineReadsOnlyTheFourNumbersFromItsFormat) {
    const res::VersionRecord version = WithFileVersion(2, 10, 300, 4);
    struct Case {
        const char* format;
        const char* line;
    };
    // The text is never used as a format of the C library: no other conversion means anything.
    const Case cases[] = {
        {"Kelto Version %d.%d.%d.%d", "Kelto Version 2.10.300.4"},
        {"%d-%d", "2-10"},
        {"%d%d%d%d %d", "2103004 %d"},
        {"100%% %d %s %n %x %", "100% 2 %s %n %x %"},
        {"no numbers", "no numbers"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CAboutDlg::FormatVersionLine(c.format, &version), c.line) << c.format;
    }
}

TEST(AboutBox, ShowsItsTextsAndTheLinkToTheMakersSite) {
    CAboutDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        std::string caption;
        d.GetWindowText(caption);
        EXPECT_EQ(caption, "About Kelto...");
        EXPECT_EQ(d.GetTemplateID(), static_cast<UINT>(IDD_ABOUTBOX));
        EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(IDOK));
        EXPECT_EQ(d.GetDefID(), static_cast<UINT>(IDOK));

        // The cast proves that the control in the dialog is a CHyperLink object and not a plain
        // static text; the assertion ends the script before the null pointer would be used.
        auto* link = dynamic_cast<CHyperLink*>(d.GetDlgItem(IDC_WEB_ADDRESS));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetLinkAddress(), res::kWebAddress);
        EXPECT_EQ(TextOf(d, IDC_WEB_ADDRESS), res::kWebAddress);
        EXPECT_EQ(UiTesting::HintOf(link), res::kWebAddress);
        // Without SS_NOTIFY a static control gets no mouse clicks, and the link would be dead.
        EXPECT_TRUE(link->GetStyle() & SS_NOTIFY);
    });
}

TEST(AboutBox, OkEnterEscAndTheCloseBoxEndIt) {
    // Enter counts as OK because OK is the default button; the close box gives the same result as
    // Esc.
    const std::vector<std::pair<INT_PTR, std::function<void(CDialog&)>>> ways = {
        {IDOK, [](CDialog& d) { UiTesting::Click(d.GetDlgItem(IDOK)); }},
        {IDOK, [](CDialog&) { UiTesting::PressKey(VK_RETURN); }},
        {IDCANCEL, [](CDialog&) { UiTesting::PressKey(VK_ESCAPE); }},
        {IDCANCEL, [](CDialog& d) { UiTesting::ClickCloseBox(&d); }},
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        CAboutDlg dialog;
        const INT_PTR result = UiTesting::RunModal(dialog, [&](CDialog& d) {
            // The outcome of the wait is not checked here: a way that fails to close the box shows
            // up as a wrong result below.
            ways[i].second(d);
            PumpUntil([&] { return !UiTesting::IsRunning(d); }, 2000);
        });
        EXPECT_EQ(result, ways[i].first) << "way " << i;
        EXPECT_EQ(dialog.m_hWnd, nullptr) << "way " << i;
    }
}

TEST(AboutBox, ALinkThatCannotBeOpenedRingsAndSaysWhyAndTheBoxStaysOpen) {
    // The recorder stands in for the system's link opener and makes each attempt fail with this
    // reason, so no browser starts.
    testsupport::RecordingLinks links("No web browser is set up.");
    testsupport::RecordingMessages messages;
    CAboutDlg dialog;
    const INT_PTR result = UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto* link = dynamic_cast<CHyperLink*>(d.GetDlgItem(IDC_WEB_ADDRESS));
        ASSERT_NE(link, nullptr);
        UiTesting::ClickAt(link, POINT{3, 3});
        ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
        // One more round of messages gives a second box or an unwanted close the chance to happen
        // before the checks.
        UiTesting::Pump();
        EXPECT_TRUE(UiTesting::IsRunning(d));
        EXPECT_FALSE(link->GetVisited());
        UiTesting::Click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(links.opened, std::vector<std::string>{res::kWebAddress});
    EXPECT_EQ(links.beeps, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open hyperlink:\n\nNo web browser is set up.");
    // The mask cuts the icon out of the type, so the buttons do not matter to the comparison.
    EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

}  // namespace
