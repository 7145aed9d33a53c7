// Test support for the hex view core: layout inputs with a character cell of 8 by 16 pixels, as
// a test font would measure, and the computed view that the caret and mouse tests work on.
#pragma once

#include "HexLayout.h"

namespace hexcases {

constexpr int kCharWidth = 8;
constexpr int kRowHeight = 16;

// A multi-line control whose view (inside the 5-pixel inset) is viewWidth by viewHeight pixels,
// 16 bytes per row, no address and no character column unless a test turns them on.
inline hexview::LayoutInput MultiLineInput(LONG viewWidth, LONG viewHeight, hexview::HexPos length) {
    hexview::LayoutInput input{};
    input.nCharWidth = kCharWidth;
    input.nRowHeight = kRowHeight;
    input.rcClient = {0, 0, viewWidth + 10, viewHeight + 10};
    input.bMultiLine = true;
    input.nBytesPerRowSetting = 16;
    input.bAutoBytesPerRow = false;
    input.nAddressDigits = 8;
    input.bShowAddress = false;
    input.bShowCharacters = false;
    input.nLength = length;
    return input;
}

}  // namespace hexcases
