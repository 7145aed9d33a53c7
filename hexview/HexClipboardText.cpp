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

std::string BuildCopyTextAt(const BYTE* pBytes, std::size_t nCount, HexPos nFirst,
                            UINT nBytesPerRow) {
    std::string text;
    if (nCount == 0) return text;
    const UINT bpr = std::max<UINT>(nBytesPerRow, 1);
    // With 16 bytes a row, 18 bytes from position 5 start in column 5: 15 spaces, 11 pairs, then a
    // line of 7. For 17 bytes, 16 > 16 fails and the column is 0.
    UINT nColumn = nCount - 1 > bpr ? static_cast<UINT>(nFirst % bpr) : 0;
    text.reserve(3 * (nCount + nColumn));
    text.append(3 * std::size_t{nColumn}, ' ');  // the bytes of the first row before the selection
    bool bLineStarted = false;
    for (std::size_t i = 0; i < nCount; ++i) {
        const BYTE nByte = pBytes[i];
        if (bLineStarted) text.push_back(' ');
        bLineStarted = true;
        text.push_back(kHexDigits[nByte >> 4]);
        text.push_back(kHexDigits[nByte & 0x0F]);
        ++nColumn;
        if (nColumn == bpr || i + 1 == nCount) {
            text.push_back('\n');
            nColumn = 0;
            bLineStarted = false;
        }
    }
    return text;
}

UINT PasteByteCount(HexPos nPos, UINT nCount, HexPos nLength, std::size_t nBlockSize) {
    if (nPos >= nLength) return 0;
    // A block of 4 bytes or fewer yields 0; the unsigned subtraction would otherwise wrap to a
    // huge count.
    const HexPos nInBlock = nBlockSize > kCountSize ? nBlockSize - kCountSize : 0;
    return static_cast<UINT>(std::min<HexPos>({nCount, nInBlock, nLength - nPos}));
}

}  // namespace hexview
