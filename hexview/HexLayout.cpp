// The hex view's layout computation and scroll arithmetic (see HexLayout.h for the edge rules).
#include "HexLayout.h"

#include <algorithm>
#include <climits>

namespace hexview {

namespace {

UINT CellExtent(int nMeasured) {
    if (nMeasured < 1) return 1;
    if (static_cast<UINT>(nMeasured) > kMaxCellExtent) return kMaxCellExtent;
    return static_cast<UINT>(nMeasured);
}

int SaturateToInt(Wide nValue) {
    return static_cast<int>(std::clamp<Wide>(nValue, INT_MIN, INT_MAX));
}

// Bytes per row when auto-fit follows the view width: the largest n whose columns fit, each byte
// taking cellsPerByte cells except the last, which needs no space behind its digits.
Wide FitBytesPerRow(Wide nAvailable, Wide nCharWidth, Wide nCellsPerByte) {
    if (nAvailable < 0) return 1;
    const Wide nByteWidth = nCellsPerByte * nCharWidth;
    Wide n = nAvailable / nByteWidth;
    if (nAvailable % nByteWidth >= (nCellsPerByte - 1) * nCharWidth) ++n;
    return n;
}

}  // namespace

UINT ViewWidth(const HexLayout& layout) {
    const Wide nWidth = Wide{layout.rcView.right} - layout.rcView.left;
    return nWidth > 0 ? static_cast<UINT>(nWidth) : 0;
}

UINT ViewHeight(const HexLayout& layout) {
    const Wide nHeight = Wide{layout.rcView.bottom} - layout.rcView.top;
    return nHeight > 0 ? static_cast<UINT>(nHeight) : 0;
}

namespace {

// The layout in the given client rectangle.
LayoutResult LayoutInClient(const LayoutInput& input, const RECT& rcClient) {
    LayoutResult result{};
    HexLayout& layout = result.layout;

    const UINT cw = CellExtent(input.nCharWidth);
    const UINT rh = CellExtent(input.nRowHeight);
    layout.nCharWidth = cw;
    layout.nRowHeight = rh;

    Wide left = rcClient.left, top = rcClient.top;
    Wide right = rcClient.right, bottom = rcClient.bottom;
    // The map takes its room from the right edge, when the client area is wider than that.
    const Wide nMapRoom = input.bMultiLine ? std::max(input.nMapWidth, 0) : 0;
    const bool bMap = nMapRoom > 0 && right - left > nMapRoom + 2 * kViewInset;
    const Wide mapRight = right;
    if (bMap) right -= nMapRoom;
    const Wide mapLeft = right + kViewInset;  // the view's inset on its right lies between them
    if (input.bMultiLine) {
        left += kViewInset;
        top += kViewInset;
        right -= kViewInset;
        bottom -= kViewInset;
    }
    right = std::max(right, left);
    bottom = std::max(bottom, top);
    layout.rcView = {SaturateToLong(left), SaturateToLong(top), SaturateToLong(right),
                     SaturateToLong(bottom)};

    if (bMap) {
        result.rcMap = {SaturateToLong(mapLeft), layout.rcView.top, SaturateToLong(mapRight - kMapMargin),
                        layout.rcView.bottom};
    }
    const UINT nHeight = ViewHeight(layout);
    const UINT nWidth = ViewWidth(layout);
    layout.nFullRows = nHeight / rh;
    const UINT nRemainder = nHeight % rh;
    layout.nVisibleRows = layout.nFullRows + (nRemainder != 0 ? 1 : 0);
    layout.nLastRowHeight = nRemainder != 0 ? nRemainder : rh;

    // The column never shows fewer digits than the last address needs.
    const UINT nDigits =
        std::min(std::max(input.nAddressDigits, AddressDigitsFor(input.nLength)), kMaxAddressDigits);
    result.nAddressDigits = nDigits;
    layout.nAddressLeft = 0;
    layout.nAddressWidth = input.bShowAddress ? nDigits * cw + kColumnGap : 0;

    Wide n;
    if (input.bAutoBytesPerRow && input.bMultiLine) {
        const Wide nAvailable = Wide{nWidth} - layout.nAddressWidth;
        n = input.bShowCharacters ? FitBytesPerRow(nAvailable - kColumnGap, cw, 4)
                                  : FitBytesPerRow(nAvailable, cw, 3);
    } else {
        n = input.nBytesPerRowSetting;
    }
    // A single-line control holds all bytes in one row.
    if (!input.bMultiLine) n = static_cast<Wide>(std::min<HexPos>(input.nLength, INT64_MAX));
    // Keep the content within signed 32-bit pixel coordinates (4 cells per byte covers both the
    // hex and the character column).
    const Wide nMaxBytesPerRow =
        (Wide{kMaxContentWidth} - layout.nAddressWidth - kColumnGap) / (4 * Wide{cw});
    n = std::clamp<Wide>(n, 1, nMaxBytesPerRow);
    layout.nBytesPerRow = static_cast<UINT>(n);

    layout.nHexLeft = layout.nAddressLeft + layout.nAddressWidth;
    const UINT nHexTextWidth = static_cast<UINT>((3 * n - 1) * cw);
    layout.nHexWidth = nHexTextWidth + kColumnGap;
    if (input.bShowCharacters) {
        layout.nCharsLeft = layout.nHexLeft + layout.nHexWidth;
        layout.nCharsWidth = static_cast<UINT>(n * cw);
        result.nContentWidth = layout.nCharsLeft + layout.nCharsWidth;
    } else {
        layout.nCharsLeft = 0;
        layout.nCharsWidth = 0;
        result.nContentWidth = layout.nHexLeft + nHexTextWidth;
    }

    result.nTotalRows = input.nLength / static_cast<HexPos>(n) +
                        (input.nLength % static_cast<HexPos>(n) != 0 ? 1 : 0);
    result.nMaxTopRow =
        result.nTotalRows > layout.nFullRows ? result.nTotalRows - layout.nFullRows : 0;
    result.nMaxHorzOffset = result.nContentWidth > nWidth ? result.nContentWidth - nWidth : 0;
    result.bVertBar = result.nMaxTopRow > 0;
    result.bHorzBar = result.nMaxHorzOffset > 0;
    return result;
}

}  // namespace

LayoutResult ComputeLayout(const LayoutInput& input) {
    LayoutResult result = LayoutInClient(input, input.rcClient);
    if (!input.bMultiLine) return result;  // a single-line control shows no scroll bars
    // A bar takes room, which can only make the other bar needed too, never less needed: at
    // most two more rounds, each adding a bar.
    const Wide nVertBar = std::max(input.nVertBarWidth, 0);
    const Wide nHorzBar = std::max(input.nHorzBarHeight, 0);
    bool bVertBar = false, bHorzBar = false;
    while ((result.bVertBar && !bVertBar) || (result.bHorzBar && !bHorzBar)) {
        bVertBar = bVertBar || result.bVertBar;
        bHorzBar = bHorzBar || result.bHorzBar;
        RECT rcBeside = input.rcClient;
        if (bVertBar) rcBeside.right = SaturateToLong(rcBeside.right - nVertBar);
        if (bHorzBar) rcBeside.bottom = SaturateToLong(rcBeside.bottom - nHorzBar);
        result = LayoutInClient(input, rcBeside);
    }
    return result;
}

void ClampScrollPositions(const LayoutResult& result, HexPos& nTopRow, UINT& nHorzOffset) {
    nTopRow = std::min(nTopRow, result.nMaxTopRow);
    nHorzOffset = std::min(nHorzOffset, result.nMaxHorzOffset);
}

HexPos ScrollTarget(HexPos nPosition, long long nDelta, HexPos nMax) {
    HexPos nTarget;
    if (nDelta < 0) {
        const HexPos nBack = static_cast<HexPos>(-(nDelta + 1)) + 1;  // no overflow at LLONG_MIN
        nTarget = nBack >= nPosition ? 0 : nPosition - nBack;
    } else {
        const HexPos nForward = static_cast<HexPos>(nDelta);
        nTarget = nForward > UINT64_MAX - nPosition ? UINT64_MAX : nPosition + nForward;
    }
    return std::min(nTarget, nMax);
}

int WheelRows(short nWheelDelta) {
    return nWheelDelta / -120;
}

namespace {

// Whether the rows fit into the bar's 32 bits as they are, one position per row. Nothing to
// scroll (no last top row beyond 0) always fits, also in a view without a full row.
bool RowsFitTheBar(const HexLayout& layout, HexPos nMaxTopRow) {
    return nMaxTopRow == 0 || nMaxTopRow + layout.nFullRows - 1 <= static_cast<HexPos>(INT_MAX);
}

// a * b / c rounded to the nearest, without overflow (c > 0).
HexPos ScaleRounded(HexPos a, HexPos b, HexPos c) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<HexPos>((product + c / 2) / c);
}

}  // namespace

ScrollBarValues VerticalScrollBar(const HexLayout& layout, HexPos nTopRow, HexPos nMaxTopRow) {
    if (nMaxTopRow == 0) return {false, 0, 0, 0, 0};
    const int nPos = ScrollPositionFromTopRow(layout, nTopRow, nMaxTopRow);
    if (RowsFitTheBar(layout, nMaxTopRow)) {
        return {true, 0, static_cast<int>(nMaxTopRow + layout.nFullRows - 1), layout.nFullRows,
                nPos};
    }
    // A page of rows is no visible part of such a scale: the thumb takes its smallest size.
    return {true, 0, kScaledRowRange, 1, nPos};
}

int ScrollPositionFromTopRow(const HexLayout& layout, HexPos nTopRow, HexPos nMaxTopRow) {
    nTopRow = std::min(nTopRow, nMaxTopRow);
    if (RowsFitTheBar(layout, nMaxTopRow)) return static_cast<int>(nTopRow);
    return static_cast<int>(ScaleRounded(nTopRow, kScaledRowRange, nMaxTopRow));
}

HexPos TopRowFromScrollPosition(const HexLayout& layout, int nPos, HexPos nMaxTopRow) {
    const HexPos nBarPos = static_cast<HexPos>(std::max(nPos, 0));
    if (RowsFitTheBar(layout, nMaxTopRow)) return std::min(nBarPos, nMaxTopRow);
    return ScaleRounded(std::min<HexPos>(nBarPos, kScaledRowRange), nMaxTopRow, kScaledRowRange);
}

UINT AddressDigitsFor(HexPos nLength) {
    if (nLength == 0) return 0;
    UINT nDigits = 1;
    for (HexPos nLast = nLength - 1; nLast > 0xF; nLast >>= 4) ++nDigits;
    return nDigits;
}

ScrollBarValues HorizontalScrollBar(const HexLayout& layout, UINT nHorzOffset,
                                    UINT nMaxHorzOffset) {
    if (nMaxHorzOffset == 0) return {false, 0, 0, 0, 0};
    const UINT nWidth = ViewWidth(layout);
    return {true, 0, SaturateToInt(Wide{nMaxHorzOffset} + nWidth - 1), nWidth,
            SaturateToInt(std::min(nHorzOffset, nMaxHorzOffset))};
}

}  // namespace hexview
