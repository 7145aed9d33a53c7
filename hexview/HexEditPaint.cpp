// CHexEditBase's painting: the whole client area is composed in an off-screen bitmap and copied
// to the window in one step. Only the rows on the screen are formatted (HexRowText.h), so a
// paint costs the same whatever the length of the data. The columns' rectangles come from the
// same geometry that the mouse hits (HexGeometry.h); the focus and the desktop's selection
// colours are read once per paint. The bitmap has the window's content scale (two device pixels
// a logical one at GDK_SCALE=2), so the text is drawn at the screen's own resolution.
#include <algorithm>
#include <cerrno>

#include "HexEditBase.h"
#include "HexRowText.h"

namespace {

constexpr UINT kTextFormat = DT_SINGLELINE | DT_NOPREFIX;

int TextLength(std::size_t nLength) { return static_cast<int>(nLength); }

// The most bytes of one row that a column draws (the character row's buffer; the hex row's
// holds fewer).
constexpr UINT kMaxBytesDrawn = hexview::kCharRowBufferLength - 1;

// The row loop of the three columns: calls paintRow(bytes, rcRow) for each row on the screen,
// top to bottom, with the row's bytes and its rectangle in the column.
template <typename PaintRow>
void ForEachShownRow(const HexLayout& layout, hexview::HexPos nTopRow, hexview::HexPos nLength,
                     const RECT& rcColumn, PaintRow paintRow) {
    const hexview::ShownRows rows = hexview::ShownRowRange(layout, nTopRow, nLength);
    for (UINT i = 0; i < rows.nCount; ++i) {
        const hexview::RowBytes bytes =
            hexview::BytesOfRow(rows.nFirstRow + i, layout.nBytesPerRow, nLength);
        RECT rcRow = hexview::RowRect(rcColumn, i, layout.nRowHeight);
        paintRow(bytes, rcRow);
    }
}

}  // namespace

BOOL CHexEditBase::OnEraseBkgnd(CDC*) { return TRUE; }

void CHexEditBase::OnPaint() {
    CPaintDC dc(this);
    RECT rcClient;
    GetClientRect(&rcClient);
    const int nWidth = rcClient.right - rcClient.left;
    const int nHeight = rcClient.bottom - rcClient.top;

    CDC memDC;
    memDC.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, nWidth, nHeight);
    CBitmap* pOldBitmap = memDC.SelectObject(&bitmap);
    CFont* pOldFont = memDC.SelectObject(&m_font);
    if (m_bLayoutDirty) RecalcLayout();
    ReadSelectionColors();

    CBrush background(m_crBackground);
    memDC.FillRect(&rcClient, &background);
    // The columns reach 2 pixels into the side margins at most, never into the top and bottom.
    const RECT rcClip = m_geometry.PaintClip();
    CRgn clip;
    clip.CreateRectRgnIndirect(&rcClip);
    memDC.SelectClipRgn(&clip);

    if (m_bShowAddress) PaintAddresses(&memDC);
    PaintHexColumn(&memDC, CWnd::GetFocus() == this, IsMultiLine());
    if (m_bShowCharacters) PaintCharColumn(&memDC);
    memDC.SelectClipRgn(nullptr);
    if (m_bShowMap) {
        StartMapIfNeeded();
        PaintMap(&memDC);
    }

    dc.BitBlt(0, 0, nWidth, nHeight, &memDC, 0, 0, SRCCOPY);
    memDC.SelectObject(pOldFont);
    memDC.SelectObject(pOldBitmap);
    // A read that failed or found the file shorter is told once the picture is done.
    NotifyIfChanged();
}

void CHexEditBase::ReadShownBytes(hexview::HexPos nFirst, UINT nCount, BYTE* pBytes,
                                  bool* pKnown) {
    // After a failed read the rest of its page is skipped; the bytes behind it are tried again.
    constexpr hexview::HexPos kSkip = 4096;
    UINT nDone = 0;
    while (nDone < nCount) {
        const hexview::ReadResult read =
            m_pSource->Read(nFirst + nDone, pBytes + nDone, nCount - nDone);
        for (std::size_t i = 0; i < read.count; ++i) pKnown[nDone + i] = true;
        nDone += static_cast<UINT>(read.count);
        if (read.status == hexview::ReadStatus::Complete && read.count == 0) break;
        if (read.status == hexview::ReadStatus::Shrank) {
            m_bDataShrank = true;
            break;
        }
        if (read.status == hexview::ReadStatus::Failed) {
            m_nReadError = read.error != 0 ? read.error : EIO;
            const hexview::HexPos nFailed = nFirst + nDone;
            const hexview::HexPos nNext = (nFailed / kSkip + 1) * kSkip;
            const UINT nSkipped =
                static_cast<UINT>(std::min<hexview::HexPos>(nNext - nFailed, nCount - nDone));
            for (UINT i = 0; i < nSkipped; ++i) pKnown[nDone + i] = false;
            nDone += nSkipped;
        }
    }
    for (UINT i = nDone; i < nCount; ++i) pKnown[i] = false;
}

void CHexEditBase::PaintAddresses(CDC* pDC) {
    if (!HasBytes()) return;
    const RECT rcColumn = m_geometry.AddressColumn(m_state.scroll);
    CBrush brush(m_crAddressBk);
    pDC->FillRect(&rcColumn, &brush);
    pDC->SetBkMode(OPAQUE);
    pDC->SetTextColor(m_crAddressText);
    pDC->SetBkColor(m_crAddressBk);

    char address[hexview::kAddressBufferLength];
    ForEachShownRow(m_geometry.Layout(), TopRow(), m_nLength, rcColumn,
                    [&](const hexview::RowBytes& bytes, RECT& rcRow) {
        const std::size_t nText =
            hexview::FormatAddress(bytes.nFirst, m_geometry.AddressDigits(), address,
                                   sizeof(address));
        pDC->DrawText(address, TextLength(nText), &rcRow, kTextFormat);
    });
}

void CHexEditBase::PaintHexColumn(CDC* pDC, bool bFocused, bool bMultiLine) {
    if (!HasBytes()) return;
    const RECT rcColumn = m_geometry.HexColumn(m_state.scroll);
    CBrush brush(m_crHexBk);
    pDC->FillRect(&rcColumn, &brush);
    pDC->SetBkMode(TRANSPARENT);

    // The selection shows in the active colours while the control has the focus; without it, a
    // multi-line control shows it in the inactive colours and a single-line one not at all.
    const std::optional<hexview::HexRange> selected =
        bFocused || bMultiLine ? m_state.selection.Range() : std::nullopt;
    const COLORREF crSelBk = bFocused ? m_crSelBkActive : m_crSelBkInactive;
    const COLORREF crSelText = bFocused ? m_crSelTextActive : m_crSelTextInactive;

    char text[hexview::kHexRowBufferLength];
    BYTE rowBytes[kMaxBytesDrawn];
    bool known[kMaxBytesDrawn];
    ForEachShownRow(m_geometry.Layout(), TopRow(), m_nLength, rcColumn,
                    [&](const hexview::RowBytes& bytes, RECT& rcRow) {
        const UINT nDrawn = std::min(bytes.nCount, kMaxBytesDrawn);
        ReadShownBytes(bytes.nFirst, nDrawn, rowBytes, known);
        const std::size_t nText =
            hexview::FormatHexRow(rowBytes, nDrawn, text, sizeof(text), known);
        pDC->SetTextColor(m_crHexText);
        pDC->DrawText(text, TextLength(nText), &rcRow, kTextFormat);
        if (!selected) return;

        const hexview::RowSelection selection =
            hexview::HexRowSelection(bytes.nFirst, bytes.nCount, selected, nText);
        if (!selection.bPresent) return;
        hexview::SelectionRects rects =
            hexview::HexSelectionRects(rcRow, selection, m_geometry.Layout().nCharWidth);
        CBrush selectionBrush(crSelBk);
        pDC->FillRect(&rects.rcFill, &selectionBrush);
        pDC->SetTextColor(crSelText);
        pDC->DrawText(text + selection.nFrom, static_cast<int>(selection.nTo - selection.nFrom),
                      &rects.rcText, kTextFormat);
    });
}

void CHexEditBase::PaintCharColumn(CDC* pDC) {
    if (!HasBytes()) return;
    const RECT rcColumn = m_geometry.CharColumn(m_state.scroll);
    CBrush brush(m_crCharsBk);
    pDC->FillRect(&rcColumn, &brush);
    pDC->SetBkMode(OPAQUE);
    pDC->SetTextColor(m_crCharsText);
    pDC->SetBkColor(m_crCharsBk);

    char text[hexview::kCharRowBufferLength];
    BYTE rowBytes[kMaxBytesDrawn];
    bool known[kMaxBytesDrawn];
    ForEachShownRow(m_geometry.Layout(), TopRow(), m_nLength, rcColumn,
                    [&](const hexview::RowBytes& bytes, RECT& rcRow) {
        const UINT nDrawn = std::min(bytes.nCount, kMaxBytesDrawn);
        ReadShownBytes(bytes.nFirst, nDrawn, rowBytes, known);
        const std::size_t nText =
            hexview::FormatCharRow(rowBytes, nDrawn, text, sizeof(text), known);
        pDC->DrawText(text, TextLength(nText), &rcRow, kTextFormat);
    });
}

// ---------------------------------------------------------------------------------------------
// The map

namespace {

// The rows of a strip, [nFirst, nEnd), at the strip's top.
RECT MapRows(const RECT& rcMap, LONG left, LONG right, UINT nFirst, UINT nEnd) {
    return RECT{left, rcMap.top + static_cast<LONG>(nFirst), right, rcMap.top + static_cast<LONG>(nEnd)};
}

void FillColor(CDC* pDC, const RECT& rc, COLORREF cr) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    CBrush brush(cr);
    pDC->FillRect(&rc, &brush);
}

// A one-pixel outline of a rectangle.
void Outline(CDC* pDC, const RECT& rc, COLORREF cr) {
    FillColor(pDC, RECT{rc.left, rc.top, rc.right, rc.top + 1}, cr);
    FillColor(pDC, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, cr);
    FillColor(pDC, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, cr);
    FillColor(pDC, RECT{rc.right - 1, rc.top, rc.right, rc.bottom}, cr);
}

UINT MapRowCount(const RECT& rcMap) {
    return rcMap.bottom > rcMap.top && rcMap.right > rcMap.left ? static_cast<UINT>(rcMap.bottom - rcMap.top) : 0;
}

// The width of the marks of pieces at the strip's right edge and of the selection's bar at its left.
constexpr LONG kMarkWidth = 4;

}  // namespace

std::string CHexEditBase::MapTipText(const MapTip&) const { return std::string(); }

void CHexEditBase::StartMapIfNeeded() {
    const UINT nRows = MapRowCount(GetMapRect());
    if (!m_bShowMap || !HasBytes() || nRows == 0 || !::IsWindow(m_hWnd)) {
        if (m_map.Rows() != 0) m_map.Start(nullptr, 0);
        return;
    }
    if (!m_bMapStale && m_map.Rows() == nRows) return;
    m_bMapStale = false;
    m_map.Start(m_pSource->OpenAnother(), nRows);
}

void CHexEditBase::PaintMap(CDC* pDC) {
    const RECT rcMap = GetMapRect();
    const UINT nRows = MapRowCount(rcMap);
    if (nRows == 0 || !HasBytes()) return;
    // The version before the picture: a change made in between is painted at the next tick.
    m_nMapVersionPainted = m_map.Version();
    m_bMapRepaintAsked = false;
    const hexview::HexMapWorker::Picture picture = m_map.Snapshot();
    // While the worker goes on, or changed the picture since the version was read, the timer
    // paints what comes.
    if (!m_bMapTimerOn && (m_map.Running() || m_map.Version() != m_nMapVersionPainted)) {
        ::SetTimer(m_hWnd, hexview::kMapTimer, hexview::kMapTimerPeriod, nullptr);
        m_bMapTimerOn = true;
    }
    if (picture.rows == nRows && picture.length == m_nLength) {
        for (UINT row = 0; row < nRows;) {
            const hexview::MapSliceInfo& info = picture.slices[row];
            if (info.state == hexview::MapSliceInfo::State::kUnknown) {
                ++row;
                continue;
            }
            const COLORREF cr = hexview::MapSliceColor(info);
            UINT end = row + 1;
            while (end < nRows && picture.slices[end].state != hexview::MapSliceInfo::State::kUnknown &&
                   hexview::MapSliceColor(picture.slices[end]) == cr) {
                ++end;
            }
            FillColor(pDC, MapRows(rcMap, rcMap.left, rcMap.right, row, end), cr);
            row = end;
        }
    }

    // The pieces: a bar at the right edge over each one's rows and a line across at its start,
    // black and white so that they show on every colour of the scale.
    for (const MapPiece& piece : m_mapPieces) {
        if (piece.end <= piece.first || piece.first >= m_nLength) continue;
        const UINT first = hexview::FirstRowShowing(m_nLength, nRows, piece.first);
        const UINT last = hexview::LastRowShowing(m_nLength, nRows, std::min(piece.end, m_nLength) - 1);
        const RECT rcBar = MapRows(rcMap, rcMap.right - kMarkWidth, rcMap.right, first, last + 1);
        FillColor(pDC, rcBar, RGB(255, 255, 255));
        Outline(pDC, rcBar, RGB(0, 0, 0));
        FillColor(pDC, MapRows(rcMap, rcMap.left, rcMap.right, first, first + 1), RGB(0, 0, 0));
    }

    // The selection: a bar at the left edge in the selection's colour.
    if (const std::optional<hexview::HexRange> selected = m_state.selection.Range()) {
        const hexview::HexPos nLast = std::min(selected->Last(), m_nLength - 1);
        const UINT first = hexview::FirstRowShowing(m_nLength, nRows, selected->First());
        const UINT last = hexview::LastRowShowing(m_nLength, nRows, nLast);
        const RECT rcBar = MapRows(rcMap, rcMap.left, rcMap.left + kMarkWidth, first, last + 1);
        FillColor(pDC, rcBar, m_crSelBkActive);
        Outline(pDC, rcBar, RGB(0, 0, 0));
    }

    // The rows the view shows: a frame, black outside and white inside.
    const HexLayout& layout = m_geometry.Layout();
    const hexview::HexPos nBytesPerRow = std::max<UINT>(layout.nBytesPerRow, 1);
    const hexview::HexPos nFirstShown = std::min(TopRow() * nBytesPerRow, m_nLength - 1);
    const hexview::HexPos nRowsShown = std::max<UINT>(layout.nVisibleRows, 1);
    const hexview::HexPos nLastShown =
        nRowsShown * nBytesPerRow >= m_nLength - nFirstShown ? m_nLength - 1 : nFirstShown + nRowsShown * nBytesPerRow - 1;
    RECT rcFrame = MapRows(rcMap, rcMap.left, rcMap.right, hexview::FirstRowShowing(m_nLength, nRows, nFirstShown),
                           hexview::LastRowShowing(m_nLength, nRows, nLastShown) + 1);
    // At least three rows high, so that the frame of a few rows of a large file shows.
    if (rcFrame.bottom - rcFrame.top < 3) {
        rcFrame.top = std::max(rcMap.top, rcFrame.top - 1);
        rcFrame.bottom = std::min(rcMap.bottom, rcFrame.top + 3);
    }
    Outline(pDC, rcFrame, RGB(0, 0, 0));
    Outline(pDC, RECT{rcFrame.left + 1, rcFrame.top + 1, rcFrame.right - 1, rcFrame.bottom - 1}, RGB(255, 255, 255));
}

void CHexEditBase::UpdateMapTip(POINT point) {
    std::string text;
    const RECT rcMap = GetMapRect();
    const UINT nRows = MapRowCount(rcMap);
    if (HasBytes() && nRows != 0 && point.x >= rcMap.left && point.x < rcMap.right && point.y >= rcMap.top &&
        point.y < rcMap.bottom) {
        const UINT row = static_cast<UINT>(point.y - rcMap.top);
        const hexview::HexMapWorker::Picture picture = m_map.Snapshot();
        MapTip tip;
        tip.slice = hexview::SliceOfRow(m_nLength, nRows, row);
        if (picture.rows == nRows && picture.length == m_nLength) tip.info = picture.slices[row];
        tip.complete = picture.complete;
        for (const MapPiece& piece : m_mapPieces) {
            if (piece.first >= tip.slice.end || piece.end <= tip.slice.first) continue;
            if (tip.piece == nullptr || piece.end - piece.first < tip.piece->end - tip.piece->first) tip.piece = &piece;
        }
        text = MapTipText(tip);
    }
    if (text == m_strMapTip) return;
    m_strMapTip = text;
    if (!m_bMapTipMade) {
        m_mapTip.Create(this);
        m_mapTip.Activate(TRUE);
        m_mapTip.AddTool(this, "");
        m_bMapTipMade = true;
    }
    m_mapTip.UpdateTipText(text.c_str(), this);
    // Whoever tells a screen reader of the view hears of it too.
    ViewChanged();
}
