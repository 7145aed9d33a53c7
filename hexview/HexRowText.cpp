// Row text formatting and paint geometry of the hex view (see HexRowText.h).
#include "HexRowText.h"

#include <algorithm>
#include <cctype>

#include "HexCaretMouse.h"

namespace hexview {

namespace {

RECT ColumnRect(const HexLayout& layout, UINT nHorzOffset, UINT nLeft, UINT nWidth) {
    // The sum runs from left to right in signed 64 bits, so a column scrolled past the left edge
    // gets a negative position instead of wrapping. With rcView.left 5, nLeft 0 and an offset of
    // 20 it is -15.
    const Wide nColumnLeft = Wide{layout.rcView.left} + nLeft - nHorzOffset;
    return {SaturateToLong(nColumnLeft), layout.rcView.top, SaturateToLong(nColumnLeft + nWidth),
            layout.rcView.bottom};
}

UINT WithoutGap(UINT nWidth) {
    // A hidden column has width 0 and must stay 0; a plain unsigned subtraction would wrap to a
    // huge width.
    return nWidth > kColumnGap ? nWidth - kColumnGap : 0;
}

}  // namespace

ShownRows ShownRowRange(const HexLayout& layout, HexPos nTopRow, HexPos nLength) {
    if (layout.nBytesPerRow == 0 || nLength == 0) return {nTopRow, 0};
    // Rounds up by testing the remainder, as adding to nLength before dividing could overflow. 33
    // bytes at 16 per row give 3 rows; with top row 2, one row is left to show.
    const HexPos nTotalRows =
        nLength / layout.nBytesPerRow + (nLength % layout.nBytesPerRow != 0 ? 1 : 0);
    const HexPos nLeft = nTotalRows > nTopRow ? nTotalRows - nTopRow : 0;
    return {nTopRow, static_cast<UINT>(std::min<HexPos>(nLeft, layout.nVisibleRows))};
}

RowBytes BytesOfRow(HexPos nRow, UINT nBytesPerRow, HexPos nLength) {
    // Bounding the row before the multiplication keeps nRow * nBytesPerRow from exceeding nLength,
    // so it cannot wrap. The bound still admits the row just behind a full last one: with 32 bytes
    // at 16 per row, row 2 passes here and is rejected below because it starts at 32.
    if (nBytesPerRow == 0 || nRow >= nLength / nBytesPerRow + 1) return {nLength, 0};
    const HexPos nFirst = nRow * nBytesPerRow;
    if (nFirst >= nLength) return {nLength, 0};
    // The last row may be short: 20 bytes at 16 per row give row 1 the 4 bytes from index 16.
    return {nFirst, static_cast<UINT>(std::min<HexPos>(nBytesPerRow, nLength - nFirst))};
}

RECT AddressColumnRect(const HexLayout& layout, UINT nHorzOffset) {
    return ColumnRect(layout, nHorzOffset, layout.nAddressLeft, WithoutGap(layout.nAddressWidth));
}

RECT HexColumnRect(const HexLayout& layout, UINT nHorzOffset) {
    return ColumnRect(layout, nHorzOffset, layout.nHexLeft, WithoutGap(layout.nHexWidth));
}

RECT CharColumnRect(const HexLayout& layout, UINT nHorzOffset) {
    return ColumnRect(layout, nHorzOffset, layout.nCharsLeft, layout.nCharsWidth);
}

RECT RowRect(const RECT& rcColumn, UINT nIndexInView, UINT nRowHeight) {
    const Wide nTop = Wide{rcColumn.top} + Wide{nIndexInView} * nRowHeight;
    return {rcColumn.left, SaturateToLong(nTop), rcColumn.right,
            SaturateToLong(nTop + nRowHeight)};
}

RECT PaintClipRect(const HexLayout& layout) {
    return {SaturateToLong(Wide{layout.rcView.left} - 2), layout.rcView.top,
            SaturateToLong(Wide{layout.rcView.right} + 2), layout.rcView.bottom};
}

std::size_t FormatHexRow(const BYTE* pBytes, UINT nCount, char* pBuffer, std::size_t nCapacity,
                         const bool* pKnown) {
    if (nCapacity == 0) return 0;
    std::size_t nWritten = 0;
    for (UINT i = 0; i < nCount; ++i) {
        const std::size_t nNeeded = i == 0 ? 2 : 3;
        // The extra 1 reserves room for the terminator. Capacity 9 holds exactly three bytes: the
        // third needs 3 characters after the 5 written, plus the zero. Breaking before the space
        // is written avoids a trailing blank or half a byte.
        if (nWritten + nNeeded + 1 > nCapacity) break;
        if (i != 0) pBuffer[nWritten++] = ' ';
        const bool bKnown = pKnown == nullptr || pKnown[i];
        // For an unknown byte pBytes[i] is not even read, so its content does not matter.
        pBuffer[nWritten++] = bKnown ? kHexDigits[pBytes[i] >> 4] : '?';
        pBuffer[nWritten++] = bKnown ? kHexDigits[pBytes[i] & 0x0F] : '?';
    }
    pBuffer[nWritten] = '\0';
    return nWritten;
}

std::size_t FormatCharRow(const BYTE* pBytes, UINT nCount, char* pBuffer, std::size_t nCapacity,
                          const bool* pKnown) {
    if (nCapacity == 0) return 0;
    const std::size_t nFitting = std::min<std::size_t>(nCount, nCapacity - 1);
    for (std::size_t i = 0; i < nFitting; ++i) {
        if (pKnown != nullptr && !pKnown[i]) {
            pBuffer[i] = '?';
        } else {
            // BYTE is unsigned, so isprint gets a value from 0 to 255 as the C library requires; a
            // negative char would be outside its domain.
            pBuffer[i] = std::isprint(pBytes[i]) ? static_cast<char>(pBytes[i]) : '.';
        }
    }
    pBuffer[nFitting] = '\0';
    return nFitting;
}

std::size_t FormatAddress(HexPos nAddress, UINT nDigits, char* pBuffer, std::size_t nCapacity) {
    if (nCapacity == 0) return 0;
    char digits[16];
    std::size_t nSignificant = 0;
    // Collects the digits lowest first, so 0x1A3 is stored as 3, A, 1. Testing at the end gives
    // address 0 its one digit.
    do {
        digits[nSignificant++] = kHexDigits[nAddress & 0x0F];
        nAddress >>= 4;
    } while (nAddress != 0);

    const std::size_t nRoom = nCapacity - 1;
    // Padding is the smaller of what nDigits asks for and what the buffer can spare. 0x1A3 with 8
    // digits gets 5 zeros in a large buffer, but only 2 at capacity 6, giving 001A3.
    const std::size_t nPadding =
        std::min<std::size_t>(nDigits > nSignificant ? nDigits - nSignificant : 0,
                              nRoom > nSignificant ? nRoom - nSignificant : 0);
    std::size_t nWritten = 0;
    for (std::size_t i = 0; i < nPadding; ++i) pBuffer[nWritten++] = '0';
    // A buffer too small even for the address keeps its leading digits, as a column edge would.
    for (std::size_t i = nSignificant; i > 0 && nWritten < nRoom; --i) {
        pBuffer[nWritten++] = digits[i - 1];
    }
    pBuffer[nWritten] = '\0';
    return nWritten;
}

// Each byte takes three text positions, two digits and a space. For a row of 16 bytes from 16 and
// a selection of 18 to 20, nFrom is 3 * 2 = 6 and nTo is 3 * 4 + 2 = 14, which is eight
// characters.
RowSelection HexRowSelection(HexPos nRowFirst, UINT nRowCount,
                             const std::optional<HexRange>& selection, std::size_t nTextLength) {
    const RowSelection none{false, 0, 0};
    if (!selection || nRowCount == 0) return none;
    const Wide nSelStart = static_cast<Wide>(selection->start);
    const Wide nSelEnd = static_cast<Wide>(selection->end);
    const Wide nFirst = static_cast<Wide>(nRowFirst);
    const Wide nEnd = nFirst + nRowCount;
    auto inRow = [&](Wide nIndex) { return nFirst <= nIndex && nIndex < nEnd; };

    // -1 means that no start has been found in or before this row; the signed type makes that
    // marker possible.
    Wide nFrom = -1;
    if (nSelStart <= nFirst && nFirst <= nSelEnd) {
        nFrom = 0;
    } else if (inRow(nSelStart)) {
        nFrom = 3 * (nSelStart - nFirst);
    }
    Wide nTo;
    if (inRow(nSelEnd)) {
        nTo = 3 * (nSelEnd - nFirst) + 2;
        // Reached only when the ends are stored reversed, with the start behind this row; the part
        // then begins at the row's first digit.
        if (nFrom < 0) nFrom = 0;
    } else {
        if (nFrom < 0) return none;
        // The selection runs on past this row, so the part ends with the row's last digit: 47 for
        // 16 bytes.
        nTo = 3 * Wide{nRowCount} - 1;
    }
    nTo = std::min<Wide>(nTo, static_cast<Wide>(nTextLength));
    // Nothing remains when the text was cut before the selection begins, or when reversed ends lie
    // in the same row.
    if (nFrom >= nTo) return none;
    return {true, static_cast<UINT>(nFrom), static_cast<UINT>(nTo)};
}

SelectionRects HexSelectionRects(const RECT& rcRow, const RowSelection& selection,
                                 UINT nCharWidth) {
    // Text positions become pixels by the cell width: from 6 to 14 at width 8 in a row starting at
    // 100 gives 148 to 212, and the fill ends at 213.
    const Wide nLeft = Wide{rcRow.left} + Wide{selection.nFrom} * nCharWidth;
    const Wide nRight = Wide{rcRow.left} + Wide{selection.nTo} * nCharWidth;
    const LONG left = SaturateToLong(nLeft);
    return {{left, SaturateToLong(Wide{rcRow.top} + 1), SaturateToLong(nRight + 1), rcRow.bottom},
            {left, rcRow.top, SaturateToLong(nRight), rcRow.bottom}};
}

}  // namespace hexview
