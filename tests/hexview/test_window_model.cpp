// The hex view's data and settings in a real window: defaults, SetData and AttachData, the
// setters' layout and repaint rules, SetSelection, fonts, the parent's notification, and the
// three ways a window becomes a CHexEditBase.
#include <cstring>

#include "HexViewWindowFixture.h"

namespace {

using namespace hexviewtest;
using hexview::kNone;

// With no rectangle and no erasing, GetUpdateRect only reports whether a repaint is due. It does
// not validate anything, so asking does not change the answer.
bool Invalidated(CWnd& window) { return GetUpdateRect(window.m_hWnd, nullptr, FALSE) != FALSE; }

// Checks the object as constructed, before it has a window or data.
TEST(HexViewModel, NewControlHasTheDefaultsOfItsMembers) {
    TestHexEdit view;
    EXPECT_FALSE(view.GetAutoDelete());
    EXPECT_FALSE(view.HasData());
    EXPECT_EQ(view.GetLength(), 0u);
    // The computed layout is still empty while the setting below is already 16: the first is
    // filled in only when a layout is made.
    EXPECT_EQ(LayoutOf(view).nBytesPerRow, 0u);
    EXPECT_EQ(view.GetBytesPerRowSetting(), 16u);
    EXPECT_EQ(view.GetAddressDigits(), 8u);
    EXPECT_EQ(SelStart(view), kNone);
    EXPECT_EQ(SelEnd(view), kNone);
    EXPECT_EQ(SelAnchor(view), kNone);
    EXPECT_EQ(CaretByte(view), 0u);
    EXPECT_EQ(TopRow(view), 0u);
    EXPECT_EQ(HorzOffset(view), 0u);
    EXPECT_TRUE(view.IsLayoutPending());
    EXPECT_FALSE(view.HasSystemCaret());
    EXPECT_TRUE(CaretHigh(view));
    // Several flags share one check, so a failure says that one of them is set but not which.
    EXPECT_FALSE(view.GetAutoBytesPerRow() || view.GetShowAddress() || view.GetShowCharacters() ||
                 view.GetReadOnly() || DragOf(view).autoScrollActive);
    EXPECT_EQ(ColorsOf(view).addressBk, RGB(90, 0, 0));
    EXPECT_EQ(ColorsOf(view).addressText, RGB(255, 0, 0));
    EXPECT_EQ(ColorsOf(view).charsBk, RGB(0, 20, 0));
    EXPECT_EQ(ColorsOf(view).charsText, RGB(0, 255, 0));
    EXPECT_EQ(ColorsOf(view).hexText, RGB(0, 0, 255));
    EXPECT_EQ(ColorsOf(view).hexBk, RGB(180, 210, 190));
    EXPECT_EQ(ColorsOf(view).background, RGB(210, 210, 210));
    // Selection colours are compared with the current system colours and not with fixed values, so
    // the test holds under other colour schemes.
    EXPECT_EQ(ColorsOf(view).selTextInactive, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(ColorsOf(view).selBkInactive, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ColorsOf(view).selTextActive, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(ColorsOf(view).selBkActive, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(view.GetCopyMenuText(), "Copy");
    EXPECT_EQ(view.GetPasteMenuText(), "Paste");
    EXPECT_EQ(view.GetClipboardFormat(), RegisterClipboardFormat("BinaryData"));
    EXPECT_NE(view.GetClipboardFormat(), 0u);
    EXPECT_EQ(DragOf(view).autoScrollStep, 0);
    EXPECT_EQ(DragOf(view).autoScrollDelay, 0);
    EXPECT_EQ(DragOf(view).autoScrollCountdown, 0);
    EXPECT_EQ(view.GetData(), nullptr);
    EXPECT_EQ(view.GetDataLength(), 0u);
    EXPECT_FALSE(view.HasSelection());
}

// The classes are looked up after the first control is gone and again after a second one is built,
// so they must outlive the object that registered them.
TEST(HexViewModel, TheWindowClassesAreRegisteredOnceWithDoubleClicksAndTheIBeam) {
    WNDCLASS first{};
    WNDCLASS selfCreating{};
    {
        TestHexEdit one;
        ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), "CHexEditBase", &first));
        ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), "CHexEditBase_SC", &selfCreating));
    }
    TestHexEdit two;  // finds both classes present and leaves them as they are
    WNDCLASS again{};
    ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), "CHexEditBase", &again));
    // This compares the pointers and not the text: the same stored name means that the
    // registration itself was left alone.
    EXPECT_EQ(again.lpszClassName, first.lpszClassName);
    // CS_DBLCLKS is what makes Windows send double-click messages, and the two redraw styles
    // repaint the whole view when its size changes.
    EXPECT_EQ(first.style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    EXPECT_EQ(selfCreating.style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    // The plain class relies on a C++ object being attached to its window. The self-creating class
    // needs a procedure of its own, because no caller supplies the object.
    EXPECT_EQ(first.lpfnWndProc, &::DefWindowProc);
    EXPECT_NE(selfCreating.lpfnWndProc, &::DefWindowProc);
    EXPECT_EQ(first.hCursor, LoadCursor(nullptr, IDC_IBEAM));
}

// Ownership is followed through a chain of calls on one control: a copy, a borrowed buffer,
// clearing, a copy taken from the control's own bytes, and an empty array. Each step starts from
// what the previous one left held, so their order matters.
TEST(HexViewModel, SetDataCopiesAttachDataBorrowsAndBothStartAfresh) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        std::vector<BYTE> bytes = Counting(64);
        view.SetData(bytes.data(), 64, false);
        EXPECT_NE(view.GetData(), bytes.data());
        // Counting puts 3 at index 3, so the view still showing 3 after this write proves that it
        // reads other memory.
        bytes[3] = 0xEE;
        EXPECT_EQ(view.GetData()[3], 3) << "SetData shows a copy";

        // A click on byte 30's low digit puts the caret and the anchor there.
        Layout(view);
        SendMouse(view, WM_LBUTTONDOWN, DigitPoint(view, 30, false), MK_LBUTTON);
        SendMouse(view, WM_LBUTTONUP, DigitPoint(view, 30, false));
        // Adds a selection without moving the caret or the anchor, so that AttachData below has
        // all three to reset.
        view.SetSelection(2, 9, false, false);
        ASSERT_EQ(CaretByte(view), 30u);
        ASSERT_FALSE(CaretHigh(view));
        ASSERT_EQ(SelAnchor(view), 30u);
        ASSERT_TRUE(view.HasSelection());
        view.AttachData(bytes.data(), 40, false);
        // The same address shows that the buffer is borrowed: the caller has to keep `bytes` alive
        // and unmoved while it is attached.
        EXPECT_EQ(view.GetData(), bytes.data());
        EXPECT_EQ(view.GetDataLength(), 40u);
        EXPECT_FALSE(view.HasSelection());
        EXPECT_EQ(SelStart(view), kNone);
        EXPECT_EQ(SelAnchor(view), kNone);
        EXPECT_EQ(CaretByte(view), 0u);
        EXPECT_TRUE(CaretHigh(view));

        // Clearing an attached buffer leaves it to its owner (the sanitizer build would see a
        // wrong free, here or when the next SetData frees what the control holds); the length
        // argument of a null pointer is ignored.
        view.SetData(nullptr, 77, true);
        EXPECT_EQ(view.GetData(), nullptr);
        EXPECT_EQ(view.GetDataLength(), 0u);
        EXPECT_FALSE(view.HasData());
        EXPECT_TRUE(Invalidated(view));
        // The caller's buffer is still readable and unchanged after the control let go of it.
        EXPECT_EQ(bytes[39], 39);

        // Bytes taken from the control's own copy are copied before that copy is freed (the
        // sanitizer build would see a read of freed memory).
        view.SetData(bytes.data(), 40, false);
        // The source lies inside the array that this call replaces. Bytes 30 to 37 of the old copy
        // become bytes 0 to 7 of the new one.
        view.SetData(view.GetData() + 30, 8, false);
        ASSERT_EQ(view.GetDataLength(), 8u);
        EXPECT_EQ(view.GetData()[0], 30);
        EXPECT_EQ(view.GetData()[7], 37);

        // A non-null pointer with length 0 holds an empty array of its own.
        view.SetData(bytes.data(), 0, false);
        // Distinguishes "empty" from "none": a null pointer leaves GetData null, a zero length
        // does not.
        EXPECT_NE(view.GetData(), nullptr);
        EXPECT_NE(view.GetData(), bytes.data());
        EXPECT_EQ(view.GetDataLength(), 0u);
    });
}

TEST(HexViewModel, SettersMarkTheLayoutAndRepaintAsTheirRulesSay) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        // Without data, placing the caret does not compute the layout again, so the flag shows.
        TestHexEdit& view = dialog.view;
        // `dirty` is whether the layout must be pending after the call and `repaint` whether the
        // window must have an area to paint; the two are independent.
        struct Case {
            const char* name;
            std::function<void()> set;
            bool dirty;
            bool repaint;
        };
        // The cases run in this order on one view and build on each other: auto-fit is switched on
        // with the 8 bytes set just before, and "address shown again" changes nothing only because
        // the case before it showed the address. Setting the same address digits still marks the
        // layout, unlike the same bytes per row. Read-only and the colours never touch the layout.
        const Case cases[] = {
            {"same bytes per row", [&] { view.SetBytesPerRow(16, false, true); }, false, false},
            {"other bytes per row", [&] { view.SetBytesPerRow(8, false, true); }, true, true},
            {"auto-fit on", [&] { view.SetBytesPerRow(8, true, false); }, true, false},
            {"same address digits", [&] { view.SetAddressDigits(8, true); }, true, true},
            {"address shown", [&] { view.SetShowAddress(true, true); }, true, true},
            {"address shown again", [&] { view.SetShowAddress(true, true); }, false, false},
            {"characters shown", [&] { view.SetShowCharacters(true, false); }, true, false},
            {"read-only", [&] { view.SetReadOnly(true, true); }, false, true},
            {"hex colours", [&] { view.SetHexColors(RGB(1, 2, 3), RGB(4, 5, 6), true); }, false, true},
            {"address colours", [&] { view.SetAddressColors(RGB(1, 2, 3), RGB(4, 5, 6), false); }, false, false},
            {"character colours", [&] { view.SetCharacterColors(RGB(7, 8, 9), RGB(1, 1, 1), true); }, false, true},
        };
        for (const Case& c : cases) {
            // Both signs are cleared before each case, the layout flag here and the pending paint
            // area on the next line, so what is seen afterwards comes from that setter alone.
            Layout(view);
            ValidateRect(view.m_hWnd, nullptr);
            c.set();
            EXPECT_EQ(view.IsLayoutPending(), c.dirty) << c.name;
            EXPECT_EQ(Invalidated(view), c.repaint) << c.name;
        }
        EXPECT_EQ(view.GetBytesPerRowSetting(), 8u);
        EXPECT_TRUE(view.GetAutoBytesPerRow() && view.GetShowAddress() && view.GetShowCharacters());
        EXPECT_TRUE(view.GetReadOnly());
        EXPECT_EQ(ColorsOf(view).hexBk, RGB(1, 2, 3));
        EXPECT_EQ(ColorsOf(view).hexText, RGB(4, 5, 6));
        EXPECT_EQ(ColorsOf(view).addressBk, RGB(1, 2, 3));
        EXPECT_EQ(ColorsOf(view).charsBk, RGB(7, 8, 9));
        EXPECT_EQ(ColorsOf(view).charsText, RGB(1, 1, 1));

        // With data and a window, a changed setting places the caret, which lays out at once.
        const std::vector<BYTE> bytes = Counting(100);
        view.SetData(bytes.data(), 100, false);
        view.SetShowAddress(false, false);
        EXPECT_FALSE(view.IsLayoutPending());
        // A zero address width shows that the layout was really computed with the new setting, and
        // that its flag was not merely cleared.
        EXPECT_EQ(LayoutOf(view).nAddressWidth, 0u);
    });
}

// How SetSelection clamps and stores the ends, keeping caret and anchor, is checked without a
// window (StateEditorTest.SetSelectionClampsEndsAndKeepsCaretAndAnchor); here the control's
// interface and its picture.
TEST(HexViewModel, SetSelectionReachesTheStateAndRepaintsOnlyWhenItChangesSomething) {
    // The drag gives caret and anchor values that differ from each other and from the defaults, so
    // a SetSelection that moved either one would show.
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = Counting(100);
        // AttachData takes a pointer to writable bytes; the cast is acceptable here because the
        // test makes no edit through the view.
        view.AttachData(const_cast<BYTE*>(bytes.data()), 100, false);
        // A drag from byte 7 to byte 42's low digit: the anchor on 7, the caret on 42.
        Layout(view);
        SendMouse(view, WM_LBUTTONDOWN, DigitPoint(view, 7, true), MK_LBUTTON);
        // MK_LBUTTON in the move marks the button as held, which makes this a drag and not a plain
        // movement.
        SendMouse(view, WM_MOUSEMOVE, DigitPoint(view, 42, false), MK_LBUTTON);
        SendMouse(view, WM_LBUTTONUP, DigitPoint(view, 42, false));
        ASSERT_EQ(CaretByte(view), 42u);
        ASSERT_FALSE(CaretHigh(view));
        ASSERT_EQ(SelAnchor(view), 7u);
        struct Case {
            UINT start, end;
            UINT storedStart, storedEnd;
            bool has;
        };
        // Ends are inclusive and are cut to the last byte: with 100 bytes, 150 to 200 becomes 99
        // to 99, which still counts as a selection of one byte. A reversed pair, 50 to 10, is
        // stored as given. A start without an end is kept but is no selection.
        const Case cases[] = {
            {150, 200, 99, 99, true}, {50, 10, 50, 10, true}, {7, kNone, 7, kNone, false},
        };
        for (const Case& c : cases) {
            view.SetSelection(c.start, c.end, false, false);
            UINT start = 0;
            UINT end = 0;
            view.GetSelection(start, end);
            EXPECT_EQ(start, c.storedStart) << c.start << "-" << c.end;
            EXPECT_EQ(end, c.storedEnd) << c.start << "-" << c.end;
            EXPECT_EQ(view.HasSelection(), c.has) << c.start << "-" << c.end;
        }
        EXPECT_EQ(CaretByte(view), 42u);
        EXPECT_FALSE(CaretHigh(view));
        EXPECT_EQ(SelAnchor(view), 7u);

        // The same selection again changes nothing, not even the picture.
        view.SetSelection(1, 2, false, true);
        // The first call may have asked for a repaint; clearing that leaves only the effect of the
        // second call to be seen.
        ValidateRect(view.m_hWnd, nullptr);
        view.SetSelection(1, 2, false, true);
        EXPECT_FALSE(Invalidated(view));

        // Without data every end becomes "none".
        view.SetData(nullptr, 0, false);
        view.SetSelection(3, 4, false, false);
        EXPECT_EQ(SelStart(view), kNone);
        EXPECT_EQ(SelEnd(view), kNone);
    });
}

// The pitch is whatever the caller passes, and a variable one is passed below too. The face must
// fit lfFaceName with its terminating null, because strcpy does not check the length; all fields
// not set here stay zero.
LOGFONT MonospaceFont(LONG height, BYTE pitch, const char* face) {
    LOGFONT logFont{};
    logFont.lfHeight = height;
    logFont.lfPitchAndFamily = pitch;
    logFont.lfCharSet = RUSSIAN_CHARSET;
    std::strcpy(logFont.lfFaceName, face);
    return logFont;
}

// WM_GETFONT serves as the probe throughout: it returns the handle the control is using, which is
// compared with the stock font, the caller's font and the control's earlier copy.
TEST(HexViewModel, SetFontCopiesAFixedPitchFontAndIgnoresOthers) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        Layout(view);
        const UINT stockWidth = LayoutOf(view).nCharWidth;
        const HGDIOBJ stock = GetStockObject(ANSI_FIXED_FONT);
        ASSERT_EQ(reinterpret_cast<HGDIOBJ>(view.SendMessage(WM_GETFONT)), stock);

        // A proportional font, and no font at all: only the layout flag and the redraw.
        LOGFONT proportional = MonospaceFont(-20, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans");
        const HFONT sans = CreateFontIndirect(&proportional);
        // Both rounds start from a finished layout and a validated window, so the flag and the
        // repaint seen are caused by the ignored font.
        for (const HFONT font : {sans, HFONT{nullptr}}) {
            Layout(view);
            ASSERT_FALSE(view.IsLayoutPending());
            ValidateRect(view.m_hWnd, nullptr);
            // The 1 in lParam asks for an immediate redraw; the fixed font below is sent with 0
            // and must leave the window valid.
            EXPECT_EQ(view.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), 1), 0);
            EXPECT_EQ(reinterpret_cast<HGDIOBJ>(view.SendMessage(WM_GETFONT)), stock);
            EXPECT_TRUE(view.IsLayoutPending());
            EXPECT_TRUE(Invalidated(view));
        }
        DeleteObject(sans);

        // A fixed-pitch font: the control's own copy, which outlives the caller's font.
        LOGFONT fixed = MonospaceFont(-26, FIXED_PITCH | FF_MODERN, "Courier New");
        const HFONT large = CreateFontIndirect(&fixed);
        ValidateRect(view.m_hWnd, nullptr);
        view.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(large), 0);
        EXPECT_FALSE(Invalidated(view)) << "no redraw asked";
        const HGDIOBJ copy = reinterpret_cast<HGDIOBJ>(view.SendMessage(WM_GETFONT));
        EXPECT_NE(copy, static_cast<HGDIOBJ>(large));
        EXPECT_NE(copy, stock);
        // The caller's font is destroyed before the control's is read. If the control had kept the
        // caller's handle, the GetObject below would fail.
        DeleteObject(large);
        LOGFONT kept{};
        ASSERT_EQ(GetObject(copy, sizeof(kept), &kept), static_cast<int>(sizeof(kept)));
        EXPECT_EQ(kept.lfHeight, -26);
        EXPECT_STREQ(kept.lfFaceName, "Courier New");
        Layout(view);
        // Shows that the new font reaches the measurements too: the row layout depends on the
        // character width.
        EXPECT_GT(LayoutOf(view).nCharWidth, stockWidth) << "the larger font lays out wider";

        // A font handle that names nothing is ignored too.
        view.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(large), 0);
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(view.SendMessage(WM_GETFONT)), copy);
    });
}

TEST(HexViewModel, NotifyParentSendsTheControlsIdCodeAndHandle) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        // Drops whatever commands arrived while the dialog was being set up, so that exactly one
        // is expected.
        dialog.commands.clear();
        dialog.view.NotifyParent(EN_CHANGE);
        ASSERT_EQ(dialog.commands.size(), 1u);
        // The low word carries the control's id and the high word the notification code, the usual
        // form of WM_COMMAND from a control.
        EXPECT_EQ(dialog.commands[0].wParam, MAKEWPARAM(kViewId, EN_CHANGE));
        EXPECT_EQ(dialog.commands[0].lParam, reinterpret_cast<LPARAM>(dialog.view.m_hWnd));
        // This answer makes the dialog leave keys such as Tab, Enter and the arrows to the control
        // instead of using them for navigation.
        EXPECT_EQ(dialog.view.SendMessage(WM_GETDLGCODE), DLGC_WANTALLKEYS);
    });
    TestHexEdit orphan;  // no window, no parent: nothing happens
    orphan.NotifyParent(EN_CHANGE);
}

// A font of its own, so that the object's end shows: its destructor deletes the font.
HGDIOBJ GiveOwnFont(CWnd& window) {
    LOGFONT logFont = MonospaceFont(-14, FIXED_PITCH | FF_MODERN, "Courier New");
    const HFONT font = CreateFontIndirect(&logFont);
    window.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // The control has made its own copy, so this one can go. The handle returned next is the copy,
    // whose life is tied to the control's object.
    DeleteObject(font);
    return reinterpret_cast<HGDIOBJ>(window.SendMessage(WM_GETFONT));
}

// GetObject returns 0 for a handle that names no object, so a deleted font is reported as missing.
bool FontExists(HGDIOBJ font) {
    LOGFONT logFont{};
    return GetObject(font, sizeof(logFont), &logFont) != 0;
}

// The dialog first opens with the ordinary edit from its template. Binding then replaces that
// window with a new one that keeps its id, place, parent and multi-line style, so position and
// handle are noted before the exchange.
TEST(HexViewModel, ABoundEditBecomesTheControlsOwnWindowInItsPlace) {
    HexViewDialog dialog;
    // Leaves the binding to the test, which needs to see the edit as it was before it is replaced.
    dialog.bindView = false;
    HWND handle = nullptr;
    RunInDialog(dialog, [&]() {
        CWnd* edit = dialog.GetDlgItem(kViewId);
        ASSERT_NE(edit, nullptr);
        RECT before;
        edit->GetWindowRect(&before);
        const HWND editHandle = edit->m_hWnd;

        // FALSE means that data flows from the members to the controls, the direction in which a
        // dialog is initialised.
        CDataExchange exchange(&dialog, FALSE);
        DDX_Control(&exchange, kViewId, dialog.view);
        handle = dialog.view.m_hWnd;
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(dialog.GetDlgItem(kViewId), &dialog.view);
        // The control does not take over the old window: that handle is dead, and the id now leads
        // to another window.
        EXPECT_FALSE(IsWindow(editHandle));
        EXPECT_EQ(dialog.view.GetDlgCtrlID(), kViewId);
        EXPECT_TRUE(dialog.view.GetStyle() & ES_MULTILINE);
        EXPECT_EQ(dialog.view.GetParent(), &dialog);
        // Lets posted messages run before the new position is measured.
        Settle();
        RECT after;
        dialog.view.GetWindowRect(&after);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.right, before.right);
        EXPECT_EQ(after.bottom, before.bottom);
    });
    // The member object survives its window, and still works without one.
    EXPECT_EQ(dialog.view.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(handle));
    const std::vector<BYTE> bytes = Counting(5);
    dialog.view.SetData(bytes.data(), 5, true);
    EXPECT_EQ(dialog.view.GetDataLength(), 5u);
}

// Here the caller owns the object and the window depends on it, the reverse of the self-creating
// class in the next test.
TEST(HexViewModel, CreateMakesAWindowOfTheClassForTheCallingObject) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        // Declared outside the inner block so that the handle can still be tested after the object
        // is destroyed.
        HWND handle = nullptr;
        {
            TestHexEdit created;
            // 600 by 100 pixels (620 - 20 and 400 - 300). The client area must have the same size,
            // so neither a border nor a scroll bar may take any of it.
            const RECT rect{20, 300, 620, 400};
            ASSERT_TRUE(created.Create("CHexEditBase", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE,
                                       rect, &dialog, 1030));
            EXPECT_EQ(created.preCreateCalls, 1);
            // The permanent map holds only objects really tied to a window, so this finds
            // `created` itself and no temporary wrapper.
            EXPECT_EQ(CWnd::FromHandlePermanent(created.m_hWnd), &created);
            EXPECT_EQ(dialog.GetDlgItem(1030), &created);
            EXPECT_EQ(created.GetParent(), &dialog);
            Settle();
            RECT client;
            created.GetClientRect(&client);
            EXPECT_EQ(client.right, 600);
            EXPECT_EQ(client.bottom, 100);
            // The refused second Create must leave the first window in place; its handle is read
            // after this and followed to the end of the block.
            EXPECT_FALSE(created.Create("CHexEditBase", "", WS_CHILD, rect, &dialog, 1032))
                << "an object has one window";
            TestHexEdit unknown;
            EXPECT_FALSE(unknown.Create("NoSuchClass", "", WS_CHILD, rect, &dialog, 1031));
            EXPECT_EQ(unknown.m_hWnd, nullptr);
            handle = created.m_hWnd;
        }
        // A created window goes with its object.
        EXPECT_FALSE(IsWindow(handle));
    });
}

// No C++ code here constructs these objects, so their deletion cannot be seen directly. Each one
// gets a font of its own, and the disappearance of that font stands for the destructor having run.
TEST(HexViewModel, ASelfCreatingWindowMakesItsObjectAndFreesItWithTheWindow) {
    HexViewDialog dialog(true);
    // Kept outside the callback because the last check comes after the dialog and its child
    // windows are gone.
    HGDIOBJ templateFont = nullptr;
    RunInDialog(dialog, [&]() {
        // From the dialog template.
        auto* fromTemplate = dynamic_cast<CHexEditBase*>(dialog.GetDlgItem(kSelfCreatingId));
        ASSERT_NE(fromTemplate, nullptr);
        templateFont = GiveOwnFont(*fromTemplate);

        // Made with CreateWindowEx and destroyed by the program.
        const HWND made = CreateWindowEx(0, "CHexEditBase_SC", "", WS_CHILD | WS_VISIBLE, 20,
                                         300, 200, 80, dialog.m_hWnd, 1040,
                                         AfxGetInstanceHandle(), nullptr);
        ASSERT_NE(made, nullptr);
        // Finding an object here proves that creating the window made one, since the call above
        // passed only a class name.
        auto* object = dynamic_cast<CHexEditBase*>(CWnd::FromHandlePermanent(made));
        ASSERT_NE(object, nullptr);
        const HGDIOBJ font = GiveOwnFont(*object);
        ASSERT_TRUE(FontExists(font));
        // Destroying the window also deletes the object, so `object` must not be used after this
        // line; the checks use only the saved handles.
        object->DestroyWindow();
        EXPECT_FALSE(IsWindow(made));
        EXPECT_FALSE(FontExists(font)) << "the object was not deleted with its window";
        // The other self-creating control is unaffected, so each object ends with its own window
        // only.
        EXPECT_TRUE(FontExists(templateFont));
    });
    // The parent took the template's window with it, and its object.
    EXPECT_FALSE(FontExists(templateFont));
}

}  // namespace
