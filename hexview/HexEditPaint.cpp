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

    dc.BitBlt(0, 0, nWidth, nHeight, &memDC, 0, 0, SRCCOPY);
    memDC.SelectClipRgn(nullptr);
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
