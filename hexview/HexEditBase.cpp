// CHexEditBase's data and settings: construction and destruction, the window classes and the
// self-creating window procedure, SetData and AttachData, the setters, the selection, fonts
// (WM_SETFONT, WM_GETFONT), the notification of the parent, and the message map.
#include "HexEditBase.h"

#include <clocale>
#include <cstring>
#include <functional>
#include <new>

#include "HexCaretMouse.h"

// Routes window messages to the control and keeps its data, settings and view state consistent.
// Input goes through Dispatch and programmatic changes through Change; both alter m_state first,
// then CarryOut performs the listed effects in order, and NotifyIfChanged compares the result with
// what was last told. New data arrives through SetSource, which derives m_pData and m_nLength from
// the source and resets the view in DataReplaced. Settings that affect geometry mark the layout
// dirty, while colours and the read-only flag need at most a repaint.
BEGIN_MESSAGE_MAP(CHexEditBase, CWnd)
    ON_MESSAGE(hexview::kUpdateScrollBarsMessage, &CHexEditBase::OnUpdateScrollBars)
    ON_MESSAGE(WM_SETFONT, &CHexEditBase::OnSetFont)
    ON_MESSAGE(WM_GETFONT, &CHexEditBase::OnGetFont)
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_KILLFOCUS()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_GETDLGCODE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_CHAR, &CHexEditBase::OnCharMessage)
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_EDIT_COPY, &CHexEditBase::OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE, &CHexEditBase::OnEditPaste)
    ON_COMMAND(ID_EDIT_SELECT_ALL, &CHexEditBase::OnEditSelectAll)
END_MESSAGE_MAP()

namespace {

constexpr const char* kClassName = "CHexEditBase";
constexpr const char* kSelfCreatingClassName = "CHexEditBase_SC";

}  // namespace

CHexEditBase::CHexEditBase()
    : m_bAutoDelete(false),
      m_pData(nullptr),
      m_nLength(0),
      m_nReadError(0),
      m_bDataShrank(false),
      m_nClipboardFormat(0),
      m_nBytesPerRowSetting(16),
      m_nAddressDigits(8),
      m_bAutoBytesPerRow(false),
      m_bShowAddress(false),
      m_bShowCharacters(false),
      m_bReadOnly(false),
      m_crAddressBk(RGB(90, 0, 0)),
      m_crAddressText(RGB(255, 0, 0)),
      m_crCharsBk(RGB(0, 20, 0)),
      m_crCharsText(RGB(0, 255, 0)),
      m_crHexText(RGB(0, 0, 255)),
      m_crHexBk(RGB(180, 210, 190)),
      m_crBackground(RGB(210, 210, 210)),
      m_crSelTextInactive(0),
      m_crSelBkInactive(0),
      m_crSelTextActive(0),
      m_crSelBkActive(0),
      m_strCopy("Copy"),
      m_strPaste("Paste"),
      m_nCellWidth(0),
      m_nCellHeight(0),
      m_bLayoutDirty(true),
      m_bFocused(false),
      m_bCaretCreated(false),
      m_nCaretWidth(0),
      m_nCaretHeight(0) {
    // The selection colours are the desktop's, read again at each paint (a theme changes them).
    ReadSelectionColors();

    if (!m_font.CreateStockObject(ANSI_FIXED_FONT)) AfxThrowResourceException();
    MeasureCell();
    m_nClipboardFormat = RegisterClipboardFormat("BinaryData");
    RegisterWindowClasses();
    // The character column's test of printable bytes follows the user's locale.
    std::setlocale(LC_ALL, "");
}

CHexEditBase::~CHexEditBase() {
    m_map.Stop();  // its source may borrow the bytes of this one
    m_pSource.reset();
    m_pData = nullptr;
    m_font.DeleteObject();
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CHexEditBase::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID,
                          CCreateContext* pContext) {
    return CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext)
               ? TRUE
               : FALSE;
}

BOOL CHexEditBase::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

void CHexEditBase::PostNcDestroy() {
    // Only an object made by SelfCreatingWindowProc deletes itself here; one that is a member of a
    // dialog belongs to its owner. Nothing may touch the object after the delete.
    if (m_bAutoDelete) {
        m_bAutoDelete = false;
        delete this;
    }
}

void CHexEditBase::RegisterWindowClasses() {
    const HINSTANCE instance = AfxGetInstanceHandle();
    // The plain class needs only DefWindowProc, because a CWnd object subclasses the window. The
    // self-creating class has its own procedure, since its windows start without an object.
    const struct {
        const char* name;
        WNDPROC procedure;
    } classes[] = {{kClassName, &::DefWindowProc},
                   {kSelfCreatingClassName, &CHexEditBase::SelfCreatingWindowProc}};
    for (const auto& entry : classes) {
        WNDCLASS windowClass;
        // A class that is already registered is skipped, so constructing a second control does not
        // register the name again, which would fail and throw.
        if (::GetClassInfo(instance, entry.name, &windowClass)) continue;
        std::memset(&windowClass, 0, sizeof(windowClass));
        // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK; without it a double click
        // arrives as two plain presses. The redraw styles invalidate the whole client area when
        // its size changes.
        windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        windowClass.lpfnWndProc = entry.procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursor(nullptr, IDC_IBEAM);
        windowClass.lpszClassName = entry.name;
        if (!AfxRegisterClass(&windowClass)) AfxThrowResourceException();
    }
}

LRESULT CHexEditBase::SelfCreatingWindowProc(HWND hWnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    // Messages that precede WM_NCCREATE, such as WM_GETMINMAXINFO, have no object yet and get
    // default handling. Once SubclassWindow succeeds, the window's messages go to the object's
    // procedure instead of this one.
    if (message != WM_NCCREATE) return ::DefWindowProc(hWnd, message, wParam, lParam);
    CHexEditBase* control = nullptr;
    try {
        control = new CHexEditBase;
    } catch (...) {
        // No exception may leave a window procedure. Answering 0 to WM_NCCREATE makes the window's
        // creation fail, so the creator gets a null handle.
        return 0;
    }
    // Set only on this path: from here on the object's life is tied to its window, and
    // PostNcDestroy frees it. If subclassing fails there is no such tie, so the object is deleted
    // by hand below.
    control->m_bAutoDelete = true;
    if (!control->SubclassWindow(hWnd)) {
        delete control;
        return 0;
    }
    return TRUE;
}

bool CHexEditBase::IsMultiLine() const { return (GetStyle() & ES_MULTILINE) != 0; }

void CHexEditBase::Repaint(bool bRepaint) {
    if (bRepaint && ::IsWindow(m_hWnd)) Invalidate();
}

void CHexEditBase::SettingsChanged(bool bRepaint) {
    // Marked even without a window, so that a setting made before creation still counts as pending
    // for the first layout.
    m_bLayoutDirty = true;
    if (!::IsWindow(m_hWnd)) return;
    ShowSystemCaret();
    Repaint(bRepaint);
}

// ---------------------------------------------------------------------------------------------
// Data

void CHexEditBase::SetData(const BYTE* pData, UINT nLength, bool bRepaint) {
    // Bytes taken from the data shown are copied before that data goes; any others after, so
    // that two copies of a large block never live at once.
    const bool bFromShownBytes = m_pData != nullptr && pData != nullptr &&
                                 std::less_equal<const BYTE*>()(m_pData, pData) &&
                                 std::less<const BYTE*>()(pData, m_pData + m_nLength);
    std::unique_ptr<hexview::HexByteSource> pCopy;
    // Copied while the old source still holds these bytes. If the copy throws, nothing has been
    // replaced yet and the control keeps its data.
    if (bFromShownBytes) pCopy = hexview::HexMemorySource::Copy(pData, nLength);
    // Empty first: a copy that cannot be made leaves no pointer to the freed bytes.
    SetSource(nullptr, false);
    // With a null pData, pCopy stays null and the last SetSource simply leaves the control empty.
    if (pData != nullptr && !bFromShownBytes) {
        try {
            pCopy = hexview::HexMemorySource::Copy(pData, nLength);
        } catch (const std::bad_alloc&) {
            // The clearing above asked for no repaint, so the caller's wish is honoured here
            // before the exception goes on; otherwise the old bytes could stay on the screen.
            DataReplaced(bRepaint);
            throw;
        }
    }
    SetSource(std::move(pCopy), bRepaint);
}

void CHexEditBase::AttachData(BYTE* pData, UINT nLength, bool bRepaint) {
    // The source is built over the caller's own buffer, so typed digits and pastes change the
    // caller's bytes directly.
    SetSource(pData != nullptr ? std::make_unique<hexview::HexMemorySource>(pData, nLength)
                               : nullptr,
              bRepaint);
}

void CHexEditBase::SetSource(std::unique_ptr<hexview::HexByteSource> pSource, bool bRepaint) {
    // The map of the old data stops before that data may go; the next paint starts the new one.
    m_map.Start(nullptr, 0);
    m_bMapStale = true;
    m_pSource = std::move(pSource);
    m_pData = m_pSource != nullptr ? m_pSource->WritableBlock() : nullptr;
    m_nLength = m_pSource != nullptr ? m_pSource->Size() : 0;
    DataReplaced(bRepaint);
}

void CHexEditBase::DataReplaced(bool bRepaint) {
    m_state.selection = hexview::HexSelection{};
    m_nReadError = 0;
    m_bDataShrank = false;
    // A different length can change the number of rows, so the old layout is marked stale before
    // the caret is placed.
    m_bLayoutDirty = true;
    Repaint(bRepaint);
    PlaceCaret(0, true);
}

// ---------------------------------------------------------------------------------------------
// Settings

void CHexEditBase::SetBytesPerRow(UINT nCount, bool bAutoFit, bool bRepaint) {
    // Both values must match for the early return: going from (16, false) to (16, true) keeps the
    // count but still needs a new layout.
    if (bAutoFit == m_bAutoBytesPerRow && nCount == m_nBytesPerRowSetting) return;
    m_nBytesPerRowSetting = nCount;
    m_bAutoBytesPerRow = bAutoFit;
    SettingsChanged(bRepaint);
}

void CHexEditBase::SetAddressDigits(BYTE nDigits, bool bRepaint) {
    m_nAddressDigits = nDigits;
    SettingsChanged(bRepaint);
}

void CHexEditBase::SetShowAddress(bool bShow, bool bRepaint) {
    if (bShow == m_bShowAddress) return;
    m_bShowAddress = bShow;
    SettingsChanged(bRepaint);
}

void CHexEditBase::SetShowCharacters(bool bShow, bool bRepaint) {
    if (bShow == m_bShowCharacters) return;
    m_bShowCharacters = bShow;
    SettingsChanged(bRepaint);
}

void CHexEditBase::SetShowMap(bool bShow, bool bRepaint) {
    if (bShow == m_bShowMap) return;
    m_bShowMap = bShow;
    m_bMapStale = true;
    if (!bShow) m_map.Start(nullptr, 0);
    SettingsChanged(bRepaint);
}

void CHexEditBase::SetMapPieces(std::vector<MapPiece> pieces, bool bRepaint) {
    m_mapPieces = std::move(pieces);
    Repaint(bRepaint);
}

void CHexEditBase::SetReadOnly(bool bReadOnly, bool bRepaint) {
    // The flag alters no geometry, so the layout stays valid. Controllers see the new value with
    // the next input, because Context is built afresh each time.
    m_bReadOnly = bReadOnly;
    Repaint(bRepaint);
}

void CHexEditBase::SetAddressColors(COLORREF crBackground, COLORREF crText, bool bRepaint) {
    m_crAddressBk = crBackground;
    m_crAddressText = crText;
    Repaint(bRepaint);
}

void CHexEditBase::SetCharacterColors(COLORREF crBackground, COLORREF crText, bool bRepaint) {
    m_crCharsBk = crBackground;
    m_crCharsText = crText;
    Repaint(bRepaint);
}

void CHexEditBase::SetHexColors(COLORREF crBackground, COLORREF crText, bool bRepaint) {
    m_crHexBk = crBackground;
    m_crHexText = crText;
    Repaint(bRepaint);
}

void CHexEditBase::SetBackgroundColor(COLORREF crBackground, bool bRepaint) {
    m_crBackground = crBackground;
    Repaint(bRepaint);
}

void CHexEditBase::ReadSelectionColors() {
    m_crSelTextInactive = GetSysColor(COLOR_WINDOWTEXT);
    m_crSelBkInactive = GetSysColor(COLOR_BTNFACE);
    m_crSelTextActive = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crSelBkActive = GetSysColor(COLOR_HIGHLIGHT);
}

// ---------------------------------------------------------------------------------------------
// Selection

bool CHexEditBase::HasSelection() const { return m_state.HasSelection(); }

void CHexEditBase::SetSelectionRange(std::optional<hexview::HexPos> start,
                                     std::optional<hexview::HexPos> end, bool bMakeVisible,
                                     bool bRepaint) {
    Change([&](hexview::HexStateEditor& editor) {
        editor.SetSelection(start, end, bMakeVisible, bRepaint);
    });
}

void CHexEditBase::GetSelection(UINT& nStart, UINT& nEnd) const {
    nStart = hexview::ToEdgePosition(m_state.selection.start);
    nEnd = hexview::ToEdgePosition(m_state.selection.end);
}

void CHexEditBase::SetSelection(UINT nStart, UINT nEnd, bool bMakeVisible, bool bRepaint) {
    Change([&](hexview::HexStateEditor& editor) {
        editor.SetSelection(nStart, nEnd, bMakeVisible, bRepaint);
    });
}

// ---------------------------------------------------------------------------------------------
// Input and state changes

hexview::HexViewContext CHexEditBase::Context() const {
    // The last member is the source only when there is no block in memory, so controllers are
    // offered the bytes either as a pointer or through the source, not both.
    return {m_geometry,
            m_pData,
            m_nLength,
            m_bReadOnly,
            IsMultiLine(),
            POINT{GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG)},
            m_pData == nullptr ? m_pSource.get() : nullptr};
}

bool CHexEditBase::Dispatch(const hexview::HexInput& input) {
    hexview::HexEffects effects;
    const bool bHandled = m_chain.Handle(input, Context(), m_state, effects);
    // Effects wait until the chain has finished, because some of them, such as NotifyParent and
    // SetFocus, can send messages back into this control. By then m_state is complete, and a
    // nested call has its own effect list.
    CarryOut(effects);
    NotifyIfChanged();
    return bHandled;
}

void CHexEditBase::Change(const std::function<void(hexview::HexStateEditor&)>& change) {
    hexview::HexEffects effects;
    const hexview::HexViewContext context = Context();
    // The editor works on m_state directly and only lists its effects, so context and effects are
    // declared before it and outlive it.
    hexview::HexStateEditor editor(context, m_state, effects);
    change(editor);
    CarryOut(effects);
    NotifyIfChanged();
}

void CHexEditBase::CarryOut(const hexview::HexEffects& effects) {
    using Kind = hexview::HexEffect::Kind;
    const bool bWindow = ::IsWindow(m_hWnd);
    for (const hexview::HexEffect& effect : effects) {
        switch (effect.kind) {
            case Kind::kRepaint:
                if (bWindow) Invalidate();
                break;
            case Kind::kSetVertScrollPos:
                ::SetScrollPos(m_hWnd, SB_VERT,
                               m_geometry.VertScrollPosition(m_state.scroll.topRow), TRUE);
                break;
            case Kind::kSetHorzScrollPos:
                ::SetScrollPos(m_hWnd, SB_HORZ,
                               hexview::ToScrollPosition(m_state.scroll.horzOffset), TRUE);
                break;
            case Kind::kPlaceCaret: ShowSystemCaret(); break;
            case Kind::kStartTimer:
                ::SetTimer(m_hWnd, hexview::kAutoScrollTimer, hexview::kAutoScrollPeriod, nullptr);
                break;
            case Kind::kStopTimer: ::KillTimer(m_hWnd, hexview::kAutoScrollTimer); break;
            case Kind::kCapture: ::SetCapture(m_hWnd); break;
            case Kind::kReleaseCapture:
                // Capture is released only while this window holds it; an unconditional release
                // would take it from another window.
                if (::GetCapture() == m_hWnd) ::ReleaseCapture();
                break;
            case Kind::kFocusNext: {
                CWnd* parent = GetParent();
                // For this effect, pos is a direction and not a byte: 0 moves to the next tab
                // stop, anything else to the previous one.
                CWnd* next = parent != nullptr ? parent->GetNextDlgTabItem(this, effect.pos != 0)
                                               : nullptr;
                if (next != nullptr) next->SetFocus();
                break;
            }
            // The controllers write only into data held in memory.
            case Kind::kWriteByte:
                // No bound is checked here. The controller that lists the effect must have done
                // so, as HexDigitController does by refusing a caret at or past the length.
                if (m_pData != nullptr) m_pData[effect.pos] = effect.value;
                break;
            case Kind::kWriteBytes:
                if (m_pData != nullptr) {
                    // The source bytes must stay valid until this point, and pos + count must not
                    // exceed the data; PasteByteCount gives a count that keeps to this.
                    std::memcpy(m_pData + effect.pos, effect.source,
                                static_cast<std::size_t>(effect.count));
                }
                break;
            // The parent is told synchronously. HexDigitController lists its write before this
            // effect, so a parent that reads the data in its handler finds the new byte.
            case Kind::kNotifyChange: NotifyParent(EN_CHANGE); break;
            case Kind::kCopy: CopyToClipboard(effect.pos, effect.count); break;
            case Kind::kSelectAll: OnEditSelectAll(); break;
            case Kind::kCopyCommand: OnEditCopy(); break;
            case Kind::kPasteCommand: OnEditPaste(); break;
        }
    }
}

void CHexEditBase::ViewChanged() {}

void CHexEditBase::NotifyIfChanged() {
    // Without a window m_told stays as it was, so changes made earlier are still reported by the
    // first call after the window exists.
    if (!::IsWindow(m_hWnd)) return;
    Told now;
    now.nCaret = m_state.caret.byte;
    now.nSelStart = m_state.selection.start;
    now.nSelEnd = m_state.selection.end;
    now.bFocused = m_bFocused;
    now.bHasData = HasData();
    // A new read error or a source found to be shorter counts as a change too, even when caret and
    // selection stay put.
    now.nReadError = m_nReadError;
    now.bShrank = m_bDataShrank;
    if (now == m_told) return;
    // Stored before the call, so an override of ViewChanged that comes back here without changing
    // anything ends at the comparison instead of recursing.
    m_told = now;
    ViewChanged();
}

// ---------------------------------------------------------------------------------------------
// Fonts, the parent, messages without a part of their own

LRESULT CHexEditBase::OnSetFont(WPARAM wParam, LPARAM lParam) {
    const HFONT font = reinterpret_cast<HFONT>(wParam);
    LOGFONT logFont;
    // A copy of a fixed-pitch font; the caller keeps its own. Other fonts are ignored.
    if (font != nullptr &&
        ::GetObject(font, static_cast<int>(sizeof(logFont)), &logFont) == static_cast<int>(sizeof(logFont)) &&
        (logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH) {
        // The low two bits of lfPitchAndFamily hold the pitch: 0x31 & 0x03 is 1, FIXED_PITCH, and
        // passes, while 0x22 gives 2, a variable pitch, and leaves the present font alone.
        m_font.DeleteObject();
        m_font.CreateFontIndirect(&logFont);
    }
    // The old font is already gone when CreateFontIndirect fails, so a stock font steps in and the
    // control is not left without one.
    if (m_font.GetSafeHandle() == nullptr) m_font.CreateStockObject(SYSTEM_FIXED_FONT);
    // Cell size feeds the layout, so it is measured again before the layout is marked stale.
    MeasureCell();
    m_bLayoutDirty = true;
    // WM_SETFONT carries its redraw flag in lParam.
    Repaint(lParam != 0);
    return 0;
}

LRESULT CHexEditBase::OnGetFont(WPARAM, LPARAM) {
    // The handle is that of the control's own font, so it differs from the one passed to
    // WM_SETFONT.
    return reinterpret_cast<LRESULT>(m_font.GetSafeHandle());
}

void CHexEditBase::NotifyParent(WORD nCode) {
    CWnd* parent = GetParent();
    if (parent == nullptr) return;
    // The id goes in the low word and the code in the high word: id 1012 with EN_CHANGE (0x0300)
    // gives 0x030003F4.
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID()), nCode),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

void CHexEditBase::PrepareContextMenu(CMenu*) {}

void CHexEditBase::OnDestroy() { Default(); }

// A dialog then leaves every key to the control, Tab included, which is why moving the focus on
// has an effect of its own, kFocusNext.
UINT CHexEditBase::OnGetDlgCode() { return DLGC_WANTALLKEYS; }
