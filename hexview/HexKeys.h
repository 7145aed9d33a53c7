// The hex view keyboard's arithmetic over plain numbers: which caret move a key asks for, where
// MoveCaret takes the caret, and the value of a typed hex digit. The key and digit controllers
// (HexKeyController.h, HexDigitController.h) change the state with them; these only compute.
//
// Positions are computed in 64 bits: End from a byte near 0xFFFFFFFF reaches the last byte
// instead of wrapping round to the start. An empty control (nLength 0) keeps its caret at byte
// 0, high digit, where there is no byte: digit entry must refuse unless the caret's byte is below
// the length.
#pragma once

#include "HexCaretMouse.h"

namespace hexview {

// Virtual-key codes of the keys that move the caret or the focus.
constexpr UINT kKeyTab = 0x09;
constexpr UINT kKeyPageUp = 0x21;
constexpr UINT kKeyPageDown = 0x22;
constexpr UINT kKeyEnd = 0x23;
constexpr UINT kKeyHome = 0x24;
constexpr UINT kKeyLeft = 0x25;
constexpr UINT kKeyUp = 0x26;
constexpr UINT kKeyRight = 0x27;
constexpr UINT kKeyDown = 0x28;

// End and Home move by these fixed amounts, clamped to the data; Ctrl+End and Ctrl+Home go to
// the last byte (low digit) and to byte 0 (high digit).
constexpr int kEndDelta = 134217727;
constexpr int kHomeDelta = -134217728;

// The arguments of MoveCaret for one key.
struct CaretMove {
    int nDelta;  // bytes
    bool bHighNibble;
};

// The MoveCaret call that a key asks for, or false for keys that do not move the caret (Tab
// included). Page Up and Page Down move by the visible rows less one (a view without visible
// rows moves nothing); a page that exceeds the signed 32-bit range saturates.
bool CaretMoveForKey(UINT nKey, bool bHighNibble, UINT nBytesPerRow, UINT nVisibleRows,
                     CaretMove& move);

// Where MoveCaret(nDelta, bHighNibble) puts the caret: forward past the last byte gives the last
// byte, low digit; back before byte 0 gives byte 0, high digit. The result is always a byte of
// the data when there is data.
HexPosition MoveCaretTarget(HexPos nCaretPos, long long nDelta, bool bHighNibble, HexPos nLength);

// The value 0 to 15 of a typed character (code as WM_CHAR carries it), or -1 when it is refused:
// only 0-9, a-f and A-F, looked at through tolower under the process locale (then as HexDigitValue
// of Paths.h reads a digit); codes above 255 are refused.
int TypedDigitValue(UINT nChar);

// The byte with one digit replaced: the high-order four bits on the high digit, else the low.
BYTE ReplaceDigit(BYTE nByte, int nValue, bool bHighNibble);

}  // namespace hexview
