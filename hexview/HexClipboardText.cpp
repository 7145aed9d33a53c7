// The hex view's copy text and paste count (see HexClipboardText.h).
#include "HexClipboardText.h"

#include <algorithm>
#include <utility>

#include "HexCaretMouse.h"

namespace hexview {

// Turns a range of bytes into hex text and works out how far a paste may reach. BuildCopyText
// checks the range, puts it in order and cuts it to the data, then hands a pointer and count to
// BuildCopyTextAt, which trusts both. PasteByteCount touches no bytes.
std::string BuildCopyText(const BYTE* pData, UINT nLength, UINT nSelStart, UINT nSelEnd,
                          UINT nBytesPerRow) {
    std::string text;
    if (!HasSelection(nSelStart, nSelEnd) || pData == nullptr) return text;
    if (nSelStart > nSelEnd) std::swap(nSelStart, nSelEnd);
    if (nSelStart >= nLength) return text;
    nSelEnd = std::min(nSelEnd, nLength - 1);
    return BuildCopyTextAt(pData + nSelStart, std::size_t{nSelEnd} - nSelStart + 1, nSelStart,
                           nBytesPerRow);
}

namespace {

// The text is a run of three-character cells, one for each column of the first line's indent
// and then one for each byte; a row of the view (or of the text, for a short selection) is
// nBytesPerRow cells.
struct CopyTextCells {
    std::size_t indent;
    UINT bytesPerRow;
};

CopyTextCells CellsOf(std::size_t nCount, HexPos nFirst, UINT nBytesPerRow) {
    const UINT bpr = std::max<UINT>(nBytesPerRow, 1);
    // Only a selection longer than a row and one byte follows the view's rows.
    const std::size_t indent = nCount != 0 && nCount - 1 > bpr ? static_cast<std::size_t>(nFirst % bpr) : 0;
    return CopyTextCells{indent, bpr};
}

}  // namespace

std::string BuildCopyTextAt(const BYTE* pBytes, std::size_t nCount, HexPos nFirst,
                            UINT nBytesPerRow) {
    std::string text(CopyTextSize(nCount, nFirst, nBytesPerRow), ' ');
    WriteCopyText(pBytes, nCount, nFirst, nBytesPerRow, 0, text.size(), &text[0]);
    return text;
}

std::size_t CopyTextSize(std::size_t nCount, HexPos nFirst, UINT nBytesPerRow) {
    if (nCount == 0) return 0;
    return 3 * (CellsOf(nCount, nFirst, nBytesPerRow).indent + nCount);
}

void WriteCopyText(const BYTE* pBytes, std::size_t nCount, HexPos nFirst, UINT nBytesPerRow,
                   std::size_t nOffset, std::size_t nLength, char* pOut) {
    const CopyTextCells cells = CellsOf(nCount, nFirst, nBytesPerRow);
    std::size_t cell = nOffset / 3;
    std::size_t within = nOffset % 3;
    UINT column = static_cast<UINT>(cell % cells.bytesPerRow);
    char* out = pOut;
    char* const end = pOut + nLength;
    while (out < end) {
        char chars[3] = {' ', ' ', ' '};
        if (cell >= cells.indent) {
            const std::size_t i = cell - cells.indent;
            chars[0] = kHexDigits[pBytes[i] >> 4];
            chars[1] = kHexDigits[pBytes[i] & 0x0F];
            if (column + 1 == cells.bytesPerRow || i + 1 == nCount) chars[2] = '\n';
        }
        for (; within < 3 && out < end; ++within) *out++ = chars[within];
        within = 0;
        ++cell;
        if (++column == cells.bytesPerRow) column = 0;
    }
}

UINT PasteByteCount(HexPos nPos, UINT nCount, HexPos nLength, std::size_t nBlockSize) {
    if (nPos >= nLength) return 0;
    // A block of 4 bytes or fewer yields 0; the unsigned subtraction would otherwise wrap to a
    // huge count.
    const HexPos nInBlock = nBlockSize > kCountSize ? nBlockSize - kCountSize : 0;
    return static_cast<UINT>(std::min<HexPos>({nCount, nInBlock, nLength - nPos}));
}

}  // namespace hexview
