// CHexEditBase: the hex view control. It shows a block of bytes as rows of an address, the
// bytes' hexadecimal digits and their characters, with a caret on one digit, a selection,
// scrolling and the mouse.
//
// The view's state is one value (HexViewState.h: caret, selection, scroll position, drag) and its
// geometry another (HexGeometry.h), both from the display-free core. The control only translates:
// each message reads the keys and the focus once, passes a plain input to the chain of
// controllers (HexInput.h: keys, typed digits, mouse, edit commands), and carries out the effects
// they list (repaint, scroll bars, caret, timer, capture, writing bytes, the clipboard, the
// parent). The font's cell is measured when the font is set, so a layout needs no drawing
// context. When the caret's byte, the selection, the focus or the presence of data differ from
// what it last told, the control calls ViewChanged.
//
// The class is spread over one file per concern: HexEditBase.cpp (the data, the settings,
// construction, fonts, the window classes, carrying out effects), HexEditLayout.cpp (layout and
// scrolling), HexEditPaint.cpp (painting), HexEditMouse.cpp (caret, mouse and focus),
// HexEditKeyboard.cpp (keys and typed digits) and HexEditClipboard.cpp (copy, paste, select all,
// the context menu).
//
// A window becomes a CHexEditBase in one of three ways: an object bound to a dialog control with
// DDX_Control or SubclassWindow (the main dialog's edit 1012), Create with the window class
// "CHexEditBase", or a window of the class "CHexEditBase_SC" (from a dialog template, or
// CreateWindowEx), which makes its own object and deletes it when the window is gone.
//
// Choices where the plain rules leave a gap, kept here so that callers know them:
// - A control with a non-null pointer and length 0 (AttachData) is treated like one without data
//   by the caret, the mouse and the timer: no position is ever made from its missing bytes.
// - PointToPosition before the first layout answers byte 0, high digit (and 0xFFFFFFFF without
//   bytes); it never computes the layout itself, since it changes nothing.
// - Rows longer than the paint's buffers (341 bytes of hex, 511 characters) and addresses of more
//   than 31 digits are drawn as far as they fit; the rest of such a row stays empty.
// - SetData frees the old bytes before it copies the new ones; when the copy cannot be made the
//   control is left empty (never pointing at the freed bytes) and the failure is thrown.
// - Thumb tracking of the horizontal bar takes the 32-bit track position, like the vertical one,
//   so a content wider than 65535 pixels scrolls to where the thumb is.
// - Without a window, PlaceCaret only stores the caret's byte and digit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Controls.h"
#include "Gdi.h"
#include "HexByteSource.h"
#include "HexInput.h"
#include "HexMap.h"
#include "HexMouseController.h"
#include "HexStateEditor.h"
#include "Menu.h"
#include "WindowMessageMap.h"
#include "Wnd.h"

class CHexEditBase : public CWnd {
public:
    CHexEditBase();
    ~CHexEditBase() override;

    BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID,
                CCreateContext* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The data. SetData shows a private copy (nullptr clears the control); AttachData shows the
    // caller's buffer, which the caller keeps valid and frees; SetSource shows what a byte source
    // reads (a file of any size), nullptr clearing the control. Each ends the selection and puts
    // the caret on byte 0, high digit.
    void SetData(const BYTE* pData, UINT nLength, bool bRepaint);
    void AttachData(BYTE* pData, UINT nLength, bool bRepaint);
    void SetSource(std::unique_ptr<hexview::HexByteSource> pSource, bool bRepaint);
    // The bytes as one block when they are in memory (SetData, AttachData); nullptr without data
    // and for a source that reads a file.
    BYTE* GetData() const { return m_pData; }
    // The length, saturated to 0xFFFFFFFF for data longer than 32 bits count.
    UINT GetDataLength() const { return hexview::NarrowPosition(m_nLength); }
    hexview::HexPos GetLength() const { return m_nLength; }
    bool HasData() const { return m_pSource != nullptr; }
    // Reads shown bytes through the source, as the paint does (nothing without data).
    hexview::ReadResult ReadData(hexview::HexPos nPos, BYTE* pBuffer, std::size_t nCount) const {
        return m_pSource != nullptr ? m_pSource->Read(nPos, pBuffer, nCount) : hexview::ReadResult{};
    }
    // Whether a paint met bytes that could not be read (they show as "??"), and the errno of the
    // last such read; and whether a read found the data shorter than its length (a file that
    // shrank while shown). Both are cleared when new data is set.
    bool HasUnreadableBytes() const { return m_nReadError != 0; }
    int ReadError() const { return m_nReadError; }
    bool DataShrank() const { return m_bDataShrank; }

    // Settings. Each "repaint" asks for the whole client area to be painted again when the
    // window exists; nothing paints at once.
    void SetBytesPerRow(UINT nCount, bool bAutoFit, bool bRepaint);
    void SetAddressDigits(BYTE nDigits, bool bRepaint);
    void SetShowAddress(bool bShow, bool bRepaint);
    void SetShowCharacters(bool bShow, bool bRepaint);
    virtual void SetReadOnly(bool bReadOnly, bool bRepaint);
    void SetAddressColors(COLORREF crBackground, COLORREF crText, bool bRepaint);
    void SetCharacterColors(COLORREF crBackground, COLORREF crText, bool bRepaint);
    void SetHexColors(COLORREF crBackground, COLORREF crText, bool bRepaint);
    // The view's own background: around the columns, and all of an empty view.
    void SetBackgroundColor(COLORREF crBackground, bool bRepaint);

    // The map of the whole file in a strip at the right edge (HexMap.h): off until asked for.
    // Its worker starts with the first paint of new data and stops when other data is set; a
    // click or a drag on it brings that place to the top row, and hovering it shows MapTipText.
    // SetMapPieces marks ranges [first, end) on it, each with its name for the tooltip.
    struct MapPiece {
        hexview::HexPos first = 0;
        hexview::HexPos end = 0;
        std::string name;
    };
    void SetShowMap(bool bShow, bool bRepaint);
    bool GetShowMap() const { return m_bShowMap; }
    void SetMapPieces(std::vector<MapPiece> pieces, bool bRepaint);
    const std::vector<MapPiece>& GetMapPieces() const { return m_mapPieces; }
    // What the map shows now, its strip in client coordinates (empty without the map), and the
    // text of its tooltip as the pointer last left it (empty away from the strip).
    hexview::HexMapWorker::Picture GetMapPicture() const { return m_map.Snapshot(); }
    RECT GetMapRect() const { return m_geometry.Result().rcMap; }
    const std::string& GetMapTip() const { return m_strMapTip; }
    // What a row of the map stands for, as its tooltip tells it: the slice, what is known of
    // it, whether every slice has been read, and the shortest marked piece that overlaps it.
    struct MapTip {
        hexview::MapSlice slice;
        hexview::MapSliceInfo info;
        bool complete = false;
        const MapPiece* piece = nullptr;
    };

    // The selection: both ends included; 0xFFFFFFFF at either end means none. SetSelection pulls
    // an end past the data back to the last byte and does not reorder the ends; it leaves the
    // caret and the anchor where they are.
    bool HasSelection() const;
    void SetSelection(UINT nStart, UINT nEnd, bool bMakeVisible, bool bRepaint);

    // The byte the caret stands on (0 without data), whether or not the caret is shown; the
    // 32-bit form reports a byte beyond 0xFFFFFFFE as 0xFFFFFFFF.
    UINT GetCaretPosition() const { return hexview::ToEdgePosition(m_state.caret.byte); }
    hexview::HexPos GetCaretByte() const { return m_state.caret.byte; }
    // The selection over 64-bit positions; the ends as for SetSelection.
    void SetSelectionRange(std::optional<hexview::HexPos> start,
                           std::optional<hexview::HexPos> end, bool bMakeVisible, bool bRepaint);

    // The byte and digit under a client point: always a byte of the data when there is data.
    void PointToPosition(const POINT& pt, UINT& nPos, bool& bHighNibble) const;

    // Called with the context menu before it is shown; a derived class may add items.
    virtual void PrepareContextMenu(CMenu* pMenu);

    // Sends WM_COMMAND with the control's id and the code to the parent, and waits for it.
    void NotifyParent(WORD nCode);

    // Moves the caret by nDelta bytes onto the given digit, clamped to the data. With Shift up
    // the selection and the anchor end; with Shift down the selection runs from the anchor to
    // the new caret. The caret is scrolled into view.
    void MoveCaret(int nDelta, bool bHighNibble);

    // Ctrl+A, Ctrl+C and Ctrl+V while the control has the focus (Shift and Alt not looked at).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The edit commands, also reached as WM_COMMAND with ID_EDIT_COPY, ID_EDIT_PASTE and
    // ID_EDIT_SELECT_ALL. Copy offers the selection as "BinaryData" (a 32-bit little-endian
    // count, then the bytes) and as hex text; paste overwrites bytes from the selection's start
    // or the caret with a "BinaryData" item, never past the data's end nor past the item's own
    // bytes, whatever count it claims.
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();

    // The whole state of the view (caret, selection, scroll position, drag) and its geometry,
    // as the last layout computed it.
    const hexview::HexViewState& GetState() const { return m_state; }
    const hexview::HexGeometry& GetGeometry() const { return m_geometry; }
    // The selection's two ends as stored (0xFFFFFFFF for none), in the order they were set.
    void GetSelection(UINT& nStart, UINT& nEnd) const;

    // Read-only access to what the control holds beside its state: the settings, the colours,
    // the context menu's texts, the clipboard format, the system caret as this control made it,
    // and whether a setting changed since the last layout.
    UINT GetBytesPerRowSetting() const { return m_nBytesPerRowSetting; }
    bool GetAutoBytesPerRow() const { return m_bAutoBytesPerRow; }
    UINT GetAddressDigits() const { return m_nAddressDigits; }
    bool GetShowAddress() const { return m_bShowAddress; }
    bool GetShowCharacters() const { return m_bShowCharacters; }
    bool GetReadOnly() const { return m_bReadOnly; }
    void GetAddressColors(COLORREF& crBackground, COLORREF& crText) const {
        crBackground = m_crAddressBk;
        crText = m_crAddressText;
    }
    void GetCharacterColors(COLORREF& crBackground, COLORREF& crText) const {
        crBackground = m_crCharsBk;
        crText = m_crCharsText;
    }
    void GetHexColors(COLORREF& crBackground, COLORREF& crText) const {
        crBackground = m_crHexBk;
        crText = m_crHexText;
    }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    // The selection's colours with the focus (bActive) or without it: the desktop's highlight
    // (and its button face without the focus), as the last paint read them.
    void GetSelectionColors(bool bActive, COLORREF& crBackground, COLORREF& crText) const {
        crBackground = bActive ? m_crSelBkActive : m_crSelBkInactive;
        crText = bActive ? m_crSelTextActive : m_crSelTextInactive;
    }
    const std::string& GetCopyMenuText() const { return m_strCopy; }
    const std::string& GetPasteMenuText() const { return m_strPaste; }
    UINT GetClipboardFormat() const { return m_nClipboardFormat; }
    // Whether the object deletes itself when its window is gone (a "CHexEditBase_SC" window).
    bool GetAutoDelete() const { return m_bAutoDelete; }
    bool HasSystemCaret() const { return m_bCaretCreated; }
    SIZE GetSystemCaretSize() const {
        return SIZE{static_cast<LONG>(m_nCaretWidth), static_cast<LONG>(m_nCaretHeight)};
    }
    bool IsLayoutPending() const { return m_bLayoutDirty; }

protected:
    void PostNcDestroy() override;

    // The window classes "CHexEditBase" and "CHexEditBase_SC", registered once per program.
    static void RegisterWindowClasses();
    // Window procedure of "CHexEditBase_SC": WM_NCCREATE makes the window's object.
    static LRESULT SelfCreatingWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    // ES_MULTILINE, read from the window each time.
    bool IsMultiLine() const;
    // Data of at least one byte: without it there is no byte for the caret or the mouse.
    bool HasBytes() const { return m_pSource != nullptr && m_nLength != 0; }
    // The new data's first state: no selection, the caret on byte 0, a new layout.
    void DataReplaced(bool bRepaint);
    // Reads nCount bytes at nFirst for the paint: pKnown[i] says whether byte i could be read.
    // Failed reads and a source that turned out shorter are noted for HasUnreadableBytes and
    // DataShrank.
    void ReadShownBytes(hexview::HexPos nFirst, UINT nCount, BYTE* pBytes, bool* pKnown);
    // Invalidates the whole client area when asked to and the window exists.
    void Repaint(bool bRepaint);
    // The caret placed again after a settings change that needs a new layout.
    void SettingsChanged(bool bRepaint);

    // What the controllers read of the control: its geometry, data and settings.
    hexview::HexViewContext Context() const;
    // Runs an input along the controllers and carries out their effects; true when one of them
    // handled it.
    bool Dispatch(const hexview::HexInput& input);
    // Changes the state with the shared rules of HexStateEditor and carries out the effects.
    void Change(const std::function<void(hexview::HexStateEditor&)>& change);
    // Carries out the effects in their order.
    void CarryOut(const hexview::HexEffects& effects);

    // Called when the caret's byte, the selection's ends, the focus or whether there is data
    // differ from what was last told, and when the map's tooltip changed; a derived class tells
    // whoever needs to know.
    virtual void ViewChanged();
    void NotifyIfChanged();

    // Layout and scrolling (HexEditLayout.cpp). The font's cell is measured when the font is
    // set; the layout needs no drawing context after that.
    void MeasureCell();
    void RecalcLayout();
    // RecalcLayout when a setting changed since the last one and the window exists.
    void EnsureLayout();
    void UpdateScrollBars();
    void SetTopRow(hexview::HexPos nRow, bool bRepaint);
    void SetHorzOffset(UINT nPixels, bool bRepaint);
    void ScrollRows(int nDelta, bool bRepaint);
    void ScrollPixels(int nDelta, bool bRepaint);

    // The map (HexEditPaint.cpp): its tooltip's text for a row (none here; a derived class says
    // it in its own words), its worker started for the data and the strip's height when either
    // changed, its picture and marks, and the tooltip for a point.
    virtual std::string MapTipText(const MapTip& tip) const;
    void StartMapIfNeeded();
    void PaintMap(CDC* pDC);
    void UpdateMapTip(POINT point);

    // Painting (HexEditPaint.cpp)
    hexview::HexPos TopRow() const { return m_state.scroll.topRow; }
    // The selection's colours from the desktop's theme as it is now; each paint reads them.
    void ReadSelectionColors();
    void PaintAddresses(CDC* pDC);
    void PaintHexColumn(CDC* pDC, bool bFocused, bool bMultiLine);
    void PaintCharColumn(CDC* pDC);

    // Caret, selection and mouse (HexEditMouse.cpp)
    void PlaceCaret(hexview::HexPos nPos, bool bHighNibble);
    // The system caret where the state's caret is, or away when that is out of sight or the
    // control lacks the focus.
    void ShowSystemCaret();
    void RemoveCaret();
    void ScrollIntoView(hexview::HexPos nFirst, hexview::HexPos nLast, bool bRepaint);

    afx_msg LRESULT OnUpdateScrollBars(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg UINT OnGetDlgCode();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, POINT point);
    afx_msg void OnLButtonDblClk(UINT nFlags, POINT point);
    afx_msg void OnMouseMove(UINT nFlags, POINT point);
    afx_msg void OnLButtonUp(UINT nFlags, POINT point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, POINT pt);

    // Keyboard (HexEditKeyboard.cpp)
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // WM_CHAR: 0 when a typed digit changed a byte, 1 otherwise.
    afx_msg LRESULT OnCharMessage(WPARAM wParam, LPARAM lParam);

    // Clipboard and context menu (HexEditClipboard.cpp)
    // Copies nCount bytes from nFirst on: reads them into one block (ReadForCopy) and offers it
    // to the clipboard, which makes both forms from it when asked (HexClipboardOffer.h). A
    // selection of more than kMaxClipboardBytes goes to CopyRefused instead. When the bytes
    // cannot be read, memory runs out or the read is stopped, the clipboard keeps what it held.
    void CopyToClipboard(hexview::HexPos nFirst, hexview::HexPos nCount);
    // Called instead of copying a selection of more than kMaxClipboardBytes, to tell the user; a
    // derived class may say it in its own words.
    virtual void CopyRefused(hexview::HexPos nCount);
    // Reads the bytes of a copy: nCount bytes from nFirst of pSource into pBuffer. The control
    // reads them at once under the wait cursor; a derived class may read them on a worker
    // thread with a way for the user to stop (stopped: nothing is copied). The source is shared
    // so that it outlives new data set in the view while the read runs.
    virtual hexview::PieceRead ReadForCopy(const std::shared_ptr<hexview::HexByteSource>& pSource,
                                           hexview::HexPos nFirst, BYTE* pBuffer, std::size_t nCount);
    afx_msg void OnContextMenu(CWnd* pWnd, POINT point);

    DECLARE_MESSAGE_MAP()

protected:
    // The window object and its data: the source (shared with a copy that reads it), its bytes
    // as one block when it is one, and its length.
    bool m_bAutoDelete;
    std::shared_ptr<hexview::HexByteSource> m_pSource;
    BYTE* m_pData;
    hexview::HexPos m_nLength;
    int m_nReadError;
    bool m_bDataShrank;
    UINT m_nClipboardFormat;

    // The settings.
    UINT m_nBytesPerRowSetting;
    UINT m_nAddressDigits;
    bool m_bAutoBytesPerRow;
    bool m_bShowAddress;
    bool m_bShowCharacters;
    bool m_bReadOnly;
    COLORREF m_crAddressBk;
    COLORREF m_crAddressText;
    COLORREF m_crCharsBk;
    COLORREF m_crCharsText;
    COLORREF m_crHexText;
    COLORREF m_crHexBk;
    COLORREF m_crBackground;
    COLORREF m_crSelTextInactive;
    COLORREF m_crSelBkInactive;
    COLORREF m_crSelTextActive;
    COLORREF m_crSelBkActive;
    std::string m_strCopy;
    std::string m_strPaste;
    CFont m_font;

    // The map: shown or not, its worker, the picture last painted, the marks, the tooltip.
    bool m_bShowMap = false;
    bool m_bMapStale = true;
    hexview::HexMapWorker m_map;
    unsigned long long m_nMapVersionPainted = 0;
    bool m_bMapTimerOn = false;
    bool m_bMapRepaintAsked = false;
    std::vector<MapPiece> m_mapPieces;
    CToolTipCtrl m_mapTip;
    bool m_bMapTipMade = false;
    std::string m_strMapTip;

    // The font's "0": advance width and text height, measured when the font is set.
    int m_nCellWidth;
    int m_nCellHeight;
    hexview::HexGeometry m_geometry;
    bool m_bLayoutDirty;
    hexview::HexViewState m_state;
    bool m_bFocused;

    // The system caret as this control made it.
    bool m_bCaretCreated;
    UINT m_nCaretWidth;
    UINT m_nCaretHeight;

private:
    // What ViewChanged last told.
    struct Told {
        hexview::HexPos nCaret = 0;
        std::optional<hexview::HexPos> nSelStart;
        std::optional<hexview::HexPos> nSelEnd;
        bool bFocused = false;
        bool bHasData = false;
        int nReadError = 0;
        bool bShrank = false;
        bool operator==(const Told& other) const {
            return nCaret == other.nCaret && nSelStart == other.nSelStart &&
                   nSelEnd == other.nSelEnd && bFocused == other.bFocused &&
                   bHasData == other.bHasData && nReadError == other.nReadError &&
                   bShrank == other.bShrank;
        }
    };
    Told m_told;
    hexview::HexInputChain m_chain;
};

namespace hexview {

// The map's room at the right edge (its strip is 24 pixels wide in it), and the timer that
// shows what its worker found, every kMapTimerPeriod ms while it works.
constexpr int kMapRoom = 32;
constexpr UINT kMapTimer = 1025;
constexpr UINT kMapTimerPeriod = 25;

// Posted by every layout computation; its handler updates the scroll bars.
constexpr UINT kUpdateScrollBarsMessage = WM_USER + 0x5000;

// The largest selection that is copied to the clipboard (64 MiB). The copy holds the bytes once,
// but the text form is three times as large, and serving it to another program takes two more
// copies of the text in the toolkit for a moment: seven times the selection at the peak.
constexpr HexPos kMaxClipboardBytes = HexPos{64} << 20;

}  // namespace hexview
