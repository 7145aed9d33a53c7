// The hex view clipboard's data without the clipboard: the text that Copy offers for a
// selection, and how many bytes a paste may write.
//
// The copy text lists the selected bytes as upper-case hex pairs, single spaces between pairs,
// every line ending in one line feed (no carriage return), at most nBytesPerRow pairs a line.
// A selection longer than nBytesPerRow + 1 bytes follows the view's rows: its first line is
// indented by three spaces for each byte of that row before the selection. Otherwise the lines
// are counted from the selection's start, without indent.
#pragma once

#include <cstddef>
#include <string>

#include "HexTypes.h"

namespace hexview {

// A "BinaryData" item starts with its byte count, 32 bits little-endian; the bytes follow.
constexpr std::size_t kCountSize = 4;

// The copy text of the bytes nSelStart to nSelEnd (inclusive). Empty without a selection (either
// end kNone) or when the selection starts past the data; ends given in the wrong order are
// taken in order and an end past the data is taken as the last byte, so no byte outside the
// data is read. May throw std::bad_alloc for a huge selection; the caller then leaves the
// clipboard as it was.
std::string BuildCopyText(const BYTE* pData, UINT nLength, UINT nSelStart, UINT nSelEnd,
                          UINT nBytesPerRow);

// The copy text of nCount bytes read from position nFirst of the data (the rows follow nFirst).
std::string BuildCopyTextAt(const BYTE* pBytes, std::size_t nCount, HexPos nFirst,
                            UINT nBytesPerRow);

// The length of that text without building it: three characters for each byte (its two digits
// and the space or line feed after them) and for each column of the first line's indent.
std::size_t CopyTextSize(std::size_t nCount, HexPos nFirst, UINT nBytesPerRow);

// Writes the characters from nOffset to nOffset + nLength of that text into pOut, so that the
// clipboard can make the text when another program asks for it, in one piece or in several.
// nOffset + nLength must not exceed CopyTextSize.
void WriteCopyText(const BYTE* pBytes, std::size_t nCount, HexPos nFirst, UINT nBytesPerRow,
                   std::size_t nOffset, std::size_t nLength, char* pOut);

// How many bytes a "BinaryData" item may write at nPos: its count, cut to the bytes that its
// block really holds behind the 4-byte count (nBlockSize is the whole block) and to the data
// from nPos to the end. 0 when nPos is not a byte of the data; a paste of 0 bytes should leave
// caret and selection alone.
UINT PasteByteCount(HexPos nPos, UINT nCount, HexPos nLength, std::size_t nBlockSize);

}  // namespace hexview
