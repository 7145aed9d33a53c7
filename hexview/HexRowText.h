// What the hex view's paint draws where, without a device context: the rows shown, the column
// and row rectangles, the text of one address, one hex row and one character row, and the
// selected part of a hex row. The paint handler fills and draws; these functions only compute
// and format.
//
// The text functions write into the caller's fixed buffers (capacity counted with the
// terminating zero), always terminate the text, never write past nCapacity and never read more
// than nCount bytes. A row too long for its buffer is cut after the last whole byte that fits:
// kHexRowBufferLength holds 341 bytes, kCharRowBufferLength 511, kAddressBufferLength 31 digits.
#pragma once

#include <cstddef>

#include <optional>

#include "HexLayout.h"
#include "HexSelection.h"

namespace hexview {

constexpr std::size_t kHexRowBufferLength = 1024;
constexpr std::size_t kCharRowBufferLength = 512;
constexpr std::size_t kAddressBufferLength = 32;

// The rows that hold data among the visible ones: nCount rows from nFirstRow (= nTopRow), row i
// of them drawn at rcView.top + i * nRowHeight. Rows below the visible ones are never formatted.
struct ShownRows {
    HexPos nFirstRow;
    UINT nCount;
};

ShownRows ShownRowRange(const HexLayout& layout, HexPos nTopRow, HexPos nLength);

// The bytes of one data row: nCount bytes from index nFirst; nCount 0 past the data.
struct RowBytes {
    HexPos nFirst;
    UINT nCount;
};

RowBytes BytesOfRow(HexPos nRow, UINT nBytesPerRow, HexPos nLength);

// Column rectangles in client coordinates, as tall as rcView, moved left by the horizontal
// scroll position; the 5-pixel gaps behind the address and hex columns are not part of them.
RECT AddressColumnRect(const HexLayout& layout, UINT nHorzOffset);
RECT HexColumnRect(const HexLayout& layout, UINT nHorzOffset);
RECT CharColumnRect(const HexLayout& layout, UINT nHorzOffset);

// Row i of the shown rows inside a column rectangle: nRowHeight high from its top.
RECT RowRect(const RECT& rcColumn, UINT nIndexInView, UINT nRowHeight);

// The clipping rectangle of a paint: rcView widened by 2 pixels left and right.
RECT PaintClipRect(const HexLayout& layout);

// Two upper-case hex digits per byte, single spaces between bytes, none after the last.
// Returns the number of characters written (3 * nCount - 1 when everything fits).
// pKnown, when given, says for each byte whether it could be read: a byte that could not is
// written as "??".
std::size_t FormatHexRow(const BYTE* pBytes, UINT nCount, char* pBuffer, std::size_t nCapacity,
                         const bool* pKnown = nullptr);

// One character per byte: the byte itself when the C library's isprint (under the process
// locale) calls it printable, else "."; a byte that could not be read (pKnown) as "?". Returns
// the number of characters written.
std::size_t FormatCharRow(const BYTE* pBytes, UINT nCount, char* pBuffer, std::size_t nCapacity,
                          const bool* pKnown = nullptr);

// The address in upper-case hex, padded with zeros to nDigits digits; an address that needs more
// digits is written in full. When the padding does not fit, it is shortened, so the address's
// own digits always show (31 characters in kAddressBufferLength).
std::size_t FormatAddress(HexPos nAddress, UINT nDigits, char* pBuffer, std::size_t nCapacity);

// The selected part of one hex row as character positions [nFrom, nTo) of its text: from the
// first digit of the first selected byte to the second digit of the last one in this row, whole
// rows inside the selection, never the space after the last selected byte. nTextLength is the
// length that FormatHexRow wrote; the part is cut to it. bPresent false: nothing selected here.
struct RowSelection {
    bool bPresent;
    UINT nFrom;
    UINT nTo;
};

RowSelection HexRowSelection(HexPos nRowFirst, UINT nRowCount,
                             const std::optional<HexRange>& selection, std::size_t nTextLength);

// Where the selection of a row is drawn: the fill from one pixel below the row top to one pixel
// beyond the last selected digit, the text over the selected characters.
struct SelectionRects {
    RECT rcFill;
    RECT rcText;
};

SelectionRects HexSelectionRects(const RECT& rcRow, const RowSelection& selection,
                                 UINT nCharWidth);

}  // namespace hexview
