// Test support for the hex view core: layout inputs with a character cell of 8 by 16 pixels, as
// a test font would measure, and the computed view that the caret and mouse tests work on; the
// copy text of counting bytes and a "BinaryData" item, which the clipboard tests with and without
// a window share.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// The copy text of counting bytes first to last: upper-case hex pairs, single spaces between.
inline std::string Pairs(UINT first, UINT last) {
    std::string text;
    for (UINT i = first; i <= last; ++i) {
        if (i != first) text += ' ';
        text += hexview::kHexDigits[(i >> 4) & 0xF];
        text += hexview::kHexDigits[i & 0xF];
    }
    return text;
}

// A "BinaryData" item: its count, 32 bits little-endian, then the bytes.
inline std::vector<BYTE> BinaryDataBlock(UINT count, const std::vector<BYTE>& bytes) {
    std::vector<BYTE> block(4 + bytes.size());
    for (std::size_t i = 0; i < 4; ++i) block[i] = static_cast<BYTE>(count >> (8 * i));
    for (std::size_t i = 0; i < bytes.size(); ++i) block[4 + i] = bytes[i];
    return block;
}

}  // namespace hexcases
