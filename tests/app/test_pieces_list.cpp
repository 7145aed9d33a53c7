// The panel's pieces list: a tar that holds a gzip and a PNG listed in order with the nested
// pieces indented, choosing a piece selects it in the view, "Use as range" fills the range's
// fields, Ctrl+C copies what kelto-cli --scan prints, Esc closes the window, and the list goes
// out of date once its file changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "Accessibility.h"
#include "Clipboard.h"
#include "EventLoopWatcher.h"
#include "ExtractDlg.h"
#include "HexEditBase.h"
#include "ListCtrl.h"
#include "ProgressWindow.h"
#include "Recorders.h"
#include "TestFiles.h"
#include "UiRecorders.h"
#include "UiTesting.h"

namespace {

using UiTesting::IsChecked;
using UiTesting::Pump;
using UiTesting::PumpUntil;
using UiTesting::TextOf;

// What kelto-cli --scan prints for the file.
std::string CliListing(const std::string& path) {
    const std::string command = std::string(KELTO_CLI_PATH) + " --scan '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::string();
    std::string text;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
    pclose(pipe);
    return text;
}

// The clipboard's last text offer.
class OfferedText : public IClipboardSink {
public:
    OfferedText() : m_previous(SetClipboardSink(this)) {}
    ~OfferedText() override { SetClipboardSink(m_previous); }
    bool Offer(std::unique_ptr<ClipboardOffer> offer) override {
        const std::size_t size = offer->Size(CF_TEXT);
        std::vector<BYTE> bytes(size);
        offer->Write(CF_TEXT, 0, size, bytes.data());
        text.assign(bytes.begin(), bytes.end());
        if (!text.empty() && text.back() == '\0') text.pop_back();
        ++offers;
        return true;
    }
    bool IsFormatAvailable(UINT) override { return false; }
    bool GetItem(UINT, std::vector<BYTE>&) override { return false; }

    std::string text;
    int offers = 0;

private:
    IClipboardSink* m_previous;
};

std::string Hex(LONGLONG value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

class PiecesListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A tar whose members are a gzip and a PNG, made by the tools.
        const std::string command = "cd '" + std::string(folder.Path()) +
                                    "' && printf 'words of a text file\\n%.0s' $(seq 200) > a.txt && gzip -c a.txt > a.gz && "
                                    "convert -size 40x30 gradient:red-blue b.png && tar cf box.tar a.gz b.png";
        ASSERT_EQ(std::system(command.c_str()), 0) << "needs gzip, convert and tar (scripts/install-deps)";
        tar = folder / "box.tar";
    }
    void OpenInPanel(CDialog& d) {
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        Pump();
        choosers.Choose(tar);
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_INPUT));
        ASSERT_TRUE(PumpUntil([&] { return !choosers.requests.empty(); }));
        ASSERT_TRUE(PumpUntil([&] { return d.GetDlgItem(IDC_PIECES)->IsWindowEnabled(); }));
    }

    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;
    testsupport::ScriptedFileDialogs choosers;
    std::string tar;
};

TEST_F(PiecesListTest, ListsNestedPiecesInOrderAndChoosingOneSelectsItAndUsesItAsTheRange) {
    const std::string listing = CliListing(tar);
    ASSERT_FALSE(listing.empty());
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& dlg = static_cast<CExtractDlg&>(d);
        CPiecesDlg& pieces = dlg.PiecesWindow();
        auto* view = dynamic_cast<CHexEditBase*>(d.GetDlgItem(IDC_HEXVIEW));
        ASSERT_NE(view, nullptr);
        static_cast<CButton*>(d.GetDlgItem(IDC_END_ADDRESS))->SetCheck(BST_UNCHECKED);
        static_cast<CButton*>(d.GetDlgItem(IDC_END_OFFSET))->SetCheck(BST_CHECKED);
        OpenInPanel(d);
        UiTesting::Click(d.GetDlgItem(IDC_PIECES));
        ASSERT_TRUE(PumpUntil([&] { return pieces.m_hWnd != nullptr && pieces.IsWindowVisible(); }));

        // The tar, then its two members one level in, as the listing orders them.
        CListCtrl& list = pieces.m_list;
        ASSERT_EQ(list.GetItemCount(), 3);
        const std::vector<ListedPiece>& listed = pieces.Pieces();
        const char* types[] = {"tar", "  gzip", "  png"};
        for (int i = 0; i < 3; ++i) {
            const Piece& piece = listed[static_cast<std::size_t>(i)].piece;
            EXPECT_EQ(list.GetItemText(i, 0), types[i]) << i;
            EXPECT_EQ(list.GetItemText(i, 1), Hex(piece.start)) << i;
            EXPECT_EQ(list.GetItemText(i, 2), Hex(piece.length) + " (" + std::to_string(piece.length) + ")") << i;
            EXPECT_NE(list.GetItemText(i, 3).find(piece.description), std::string::npos) << i;
        }
        EXPECT_EQ(listed[0].piece.start, 0);
        EXPECT_LT(listed[1].piece.start, listed[2].piece.start);
        EXPECT_EQ(list.GetItemText(3, 0), "") << "no row past the last";
        // What a screen reader names the list and the two buttons by.
        EXPECT_EQ(GetAccessibleInfo(list.m_hWnd).name, "Pieces found in the file");
        EXPECT_EQ(GetAccessibleInfo(pieces.GetDlgItem(IDC_USE_AS_RANGE)->m_hWnd).name, "Use as range");
        EXPECT_EQ(GetAccessibleInfo(pieces.GetDlgItem(IDCANCEL)->m_hWnd).name, "Close");
        EXPECT_EQ(GetAccessibleInfo(d.GetDlgItem(IDC_PIECES)->m_hWnd).name, "Pieces...");

        // Choosing the PNG selects its bytes in the view; the fields stay as they were.
        const Piece& png = listed[2].piece;
        list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ASSERT_TRUE(PumpUntil([&] { return view->HasSelection(); }));
        UINT first = 0, last = 0;
        view->GetSelection(first, last);
        EXPECT_EQ(std::min(first, last), static_cast<UINT>(png.start));
        EXPECT_EQ(std::max(first, last), static_cast<UINT>(png.start + png.length - 1));
        EXPECT_EQ(TextOf(d, IDC_START), "");

        // "Use as range" clicked: the start and the last byte, End address chosen; the window
        // stays open.
        UiTesting::Click(pieces.GetDlgItem(IDC_USE_AS_RANGE));
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_START) == Hex(png.start); }));
        EXPECT_EQ(TextOf(d, IDC_END), Hex(png.start + png.length - 1));
        EXPECT_TRUE(IsChecked(d, IDC_END_ADDRESS));
        EXPECT_FALSE(IsChecked(d, IDC_END_OFFSET));
        EXPECT_TRUE(pieces.IsWindowVisible());
        // The dialog beneath takes clicks while the window is open, and the window still does.
        UiTesting::Click(d.GetDlgItem(IDC_MODE_CUT));
        ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_CUT); }));
        UiTesting::Click(d.GetDlgItem(IDC_MODE_COPY));
        ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_COPY); }));

        // Enter in the list uses the row chosen there: the gzip.
        const Piece& gzip = listed[1].piece;
        list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &list; }));
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_START) == Hex(gzip.start); }));
        EXPECT_EQ(TextOf(d, IDC_END), Hex(gzip.start + gzip.length - 1));

        // Ctrl+C: the listing of kelto-cli --scan, byte for byte.
        OfferedText clipboard;
        UiTesting::PressKey('C', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return clipboard.offers == 1; }));
        EXPECT_EQ(clipboard.text, listing);

        // Esc closes the window; the dialog runs on, and Ctrl+P opens the list kept, unscanned.
        UiTesting::PressKey(VK_ESCAPE);
        ASSERT_TRUE(PumpUntil([&] { return pieces.m_hWnd == nullptr; }));
        EXPECT_TRUE(UiTesting::IsRunning(d));
        view->SetFocus();
        Pump();
        UiTesting::PressKey('P', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return pieces.m_hWnd != nullptr; }));
        EXPECT_EQ(pieces.m_list.GetItemCount(), 3);
        EXPECT_FALSE(pieces.IsOutOfDate());
    });
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PiecesListTest, TheListGoesOutOfDateWhenItsFileChangesOrAnotherIsShownAndPiecesScansAgain) {
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CPiecesDlg& pieces = static_cast<CExtractDlg&>(d).PiecesWindow();
        OpenInPanel(d);
        // Folded, Ctrl+P opens nothing.
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        Pump();
        UiTesting::PressKey('P', false, false, true);
        Pump();
        EXPECT_EQ(pieces.m_hWnd, nullptr);
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        Pump();
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PIECES, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return pieces.m_hWnd != nullptr; }));
        ASSERT_EQ(pieces.m_list.GetItemCount(), 3);
        EXPECT_TRUE(pieces.GetDlgItem(IDC_USE_AS_RANGE)->IsWindowEnabled());
        EXPECT_EQ(TextOf(pieces, IDC_PIECES_STATUS), "3 pieces in " + tar + ".");

        // A gzip appended on the disk: the view follows the file, the list says it is out of
        // date and nothing in it can be used.
        ASSERT_EQ(std::system(("cd '" + std::string(folder.Path()) + "' && cat a.gz >> box.tar").c_str()), 0);
        ASSERT_TRUE(PumpUntil([&] { return pieces.IsOutOfDate(); }));
        EXPECT_NE(TextOf(pieces, IDC_PIECES_STATUS).find("has changed since this list was made"), std::string::npos);
        EXPECT_FALSE(pieces.GetDlgItem(IDC_USE_AS_RANGE)->IsWindowEnabled());
        d.GetDlgItem(IDC_START)->SetWindowText("");
        pieces.m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        pieces.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_USE_AS_RANGE, BN_CLICKED), 0);
        Pump();
        EXPECT_EQ(TextOf(d, IDC_START), "");

        // Pieces... scans again: the appended gzip is listed.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PIECES, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return !pieces.IsOutOfDate(); }));
        EXPECT_EQ(pieces.m_list.GetItemCount(), 4);
        EXPECT_EQ(pieces.m_list.GetItemText(3, 0), "gzip");
        EXPECT_TRUE(pieces.GetDlgItem(IDC_USE_AS_RANGE)->IsWindowEnabled());

        // A Cut of the first tar header: the list of the file as it was is out of date.
        static_cast<CButton*>(d.GetDlgItem(IDC_MODE_COPY))->SetCheck(BST_UNCHECKED);
        static_cast<CButton*>(d.GetDlgItem(IDC_MODE_CUT))->SetCheck(BST_CHECKED);
        d.GetDlgItem(IDC_OUTPUT_FILE)->SetWindowText((folder / "header.bin").c_str());
        d.GetDlgItem(IDC_START)->SetWindowText("0");
        d.GetDlgItem(IDC_END)->SetWindowText("0x1ff");
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROCEED, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return pieces.IsOutOfDate(); }));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find("cut"), std::string::npos) << messages.shown[0].text;
        messages.shown.clear();
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PIECES, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return !pieces.IsOutOfDate(); }));

        // Another file shown: out of date again.
        const std::string other = folder / "a.gz";
        choosers.Choose(other);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_INPUT, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return pieces.IsOutOfDate(); }));
    });
    EXPECT_TRUE(messages.shown.empty());
}

// A long scan shows the progress window; Cancel there opens no list and keeps the one before.
TEST_F(PiecesListTest, CancelDuringALongScanKeepsTheListThatWasThere) {
    // 64 GiB of holes: the scan reads zeros for far longer than the progress window waits.
    const std::string large = folder / "large.img";
    const int fd = open(large.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{64} << 30), 0);
    close(fd);
    ProgressWindowText seen;
    bool cancelled = false;
    Watcher watcher([&] {
        ProgressWindowText text;
        if (!ShowingProgressWindow(text)) return false;
        seen = text;
        PressProgressWindowCancel();
        cancelled = true;
        return true;
    });
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CPiecesDlg& pieces = static_cast<CExtractDlg&>(d).PiecesWindow();
        OpenInPanel(d);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PIECES, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return pieces.m_hWnd != nullptr; }));
        ASSERT_EQ(pieces.m_list.GetItemCount(), 3);
        pieces.DestroyWindow();
        choosers.Choose(large);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_INPUT, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return pieces.IsOutOfDate(); }));
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PIECES, BN_CLICKED), 0);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(seen.phase, "Looking for known pieces in the file");
        Pump();
        EXPECT_EQ(pieces.m_hWnd, nullptr);
        EXPECT_TRUE(pieces.IsOutOfDate());
        EXPECT_EQ(pieces.File(), tar);
        EXPECT_EQ(pieces.Pieces().size(), 3u);
    });
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace

TEST_F(PiecesListTest, TheMapMarksTheListedPiecesUntilTheFileChanges) {
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& dlg = static_cast<CExtractDlg&>(d);
        CPiecesDlg& pieces = dlg.PiecesWindow();
        auto* view = dynamic_cast<CHexEditBase*>(d.GetDlgItem(IDC_HEXVIEW));
        ASSERT_NE(view, nullptr);
        OpenInPanel(d);
        EXPECT_TRUE(view->GetMapPieces().empty()) << "no marks before the file is scanned";
        UiTesting::Click(d.GetDlgItem(IDC_PIECES));
        ASSERT_TRUE(PumpUntil([&] { return pieces.m_hWnd != nullptr && pieces.IsWindowVisible(); }));
        const std::vector<ListedPiece>& listed = pieces.Pieces();
        const std::vector<CHexEditBase::MapPiece>& marks = view->GetMapPieces();
        ASSERT_EQ(marks.size(), listed.size());
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].first, static_cast<hexview::HexPos>(listed[i].piece.start)) << i;
            EXPECT_EQ(marks[i].end, static_cast<hexview::HexPos>(listed[i].piece.start + listed[i].piece.length)) << i;
            EXPECT_EQ(marks[i].name, listed[i].piece.type) << i;
        }
        // Another program changes the file: the list is out of date, and the marks go.
        pieces.SendMessage(WM_COMMAND, IDCANCEL, 0);
        Pump();
        testsupport::WriteBytes(tar, testsupport::RandomBytes(10240, 2));
        ASSERT_TRUE(PumpUntil([&] { return view->GetMapPieces().empty(); }, 10000));
    });
    EXPECT_TRUE(messages.shown.empty());
}
