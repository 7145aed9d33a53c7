// Caret-movement and digit-entry arithmetic of the hex view keyboard (see HexKeys.h).
#include "HexKeys.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "Paths.h"

namespace hexview {

namespace {

// Computes caret moves and digit edits from plain numbers, keeping no state. CaretMoveForKey turns
// a key into a signed byte count and a digit side, and MoveCaretTarget applies such a move and
// clamps it to the data. For typing, TypedDigitValue comes first, and its -1 must be refused
// before ReplaceDigit, which would mask it to digit F.
int PageBytes(UINT nBytesPerRow, UINT nVisibleRows) {
    // 20 visible rows of 16 bytes give a page of 19 * 16 = 304 bytes.
    const long long nRows = nVisibleRows > 0 ? nVisibleRows - 1LL : 0;
    return static_cast<int>(std::min<long long>(nRows * nBytesPerRow, INT_MAX));
}

}  // namespace

bool CaretMoveForKey(UINT nKey, bool bHighNibble, UINT nBytesPerRow, UINT nVisibleRows,
                     CaretMove& move) {
    const int nRow = static_cast<int>(std::min<UINT>(nBytesPerRow, INT_MAX));
    switch (nKey) {
    case kKeyPageUp:
        move = {-PageBytes(nBytesPerRow, nVisibleRows), bHighNibble};
        return true;
    case kKeyPageDown:
        move = {PageBytes(nBytesPerRow, nVisibleRows), bHighNibble};
        return true;
    case kKeyEnd:
        move = {kEndDelta, false};
        return true;
    case kKeyHome:
        move = {kHomeDelta, true};
        return true;
    case kKeyLeft:
        // Left from a high digit enters the previous byte's low digit; from a low digit it stays
        // in the byte.
        move = bHighNibble ? CaretMove{-1, false} : CaretMove{0, true};
        return true;
    case kKeyUp:
        move = {-nRow, bHighNibble};
        return true;
    case kKeyRight:
        move = bHighNibble ? CaretMove{0, false} : CaretMove{1, true};
        return true;
    case kKeyDown:
        move = {nRow, bHighNibble};
        return true;
    default:
        return false;
    }
}

HexPosition MoveCaretTarget(HexPos nCaretPos, long long nDelta, bool bHighNibble, HexPos nLength) {
    if (nLength == 0) return {0, true};
    // File lengths and positions stay below 2^63, so they are signed 64-bit values here.
    const long long nLast = static_cast<long long>(std::min<HexPos>(nLength, LLONG_MAX)) - 1;
    long long n = static_cast<long long>(std::min<HexPos>(nCaretPos, LLONG_MAX));
    if (nDelta > 0) {
        // Replacing a huge delta avoids overflow with LLONG_MAX; nLast + 1 still counts as past
        // the end below.
        n = nDelta > nLast ? nLast + 1 : n + nDelta;
    } else if (nDelta < 0) {
        // Negating n, which is not negative, cannot overflow, while negating LLONG_MIN would.
        // Landing exactly on byte 0 keeps the digit asked for.
        if (nDelta < -n) return {0, true};
        n += nDelta;
    }
    if (n > nLast) return {static_cast<HexPos>(nLast), false};
    return {static_cast<HexPos>(n), bHighNibble};
}

int TypedDigitValue(UINT nChar) {
    // tolower is defined only for unsigned char values and EOF.
    if (nChar > 255) return -1;
    return HexDigitValue(static_cast<char>(std::tolower(static_cast<int>(nChar))));
}

BYTE ReplaceDigit(BYTE nByte, int nValue, bool bHighNibble) {
    const unsigned nDigit = static_cast<unsigned>(nValue) & 0x0F;
    // For 0x3C and value 10, the high digit gives 0xAC and the low one 0x3A.
    if (bHighNibble) return static_cast<BYTE>((nByte & 0x0F) | (nDigit << 4));
    return static_cast<BYTE>((nByte & 0xF0) | nDigit);
}

}  // namespace hexview
