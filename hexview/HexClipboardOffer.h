// What the hex view's Copy puts on the clipboard: the selected bytes, held once, from which the
// "BinaryData" item (a 32-bit little-endian count, then the bytes) and the copy text
// (HexClipboardText.h, with its zero byte) are made whenever another program asks for them.
// Neither form is ever held as a whole, so the clipboard costs the selection's size and no more
// until another program takes it.
#pragma once

#include <memory>

#include "Clipboard.h"
#include "HexTypes.h"

namespace hexview {

class HexClipboardOffer : public ClipboardOffer {
public:
    // nCount bytes read from position nFirst of the data, their text laid out for rows of
    // nBytesPerRow bytes; nBinaryFormat is the id of "BinaryData". nCount must fit the count's
    // 32 bits.
    HexClipboardOffer(UINT nBinaryFormat, std::unique_ptr<BYTE[]> pBytes, std::size_t nCount,
                      HexPos nFirst, UINT nBytesPerRow);

    // "BinaryData" first, then CF_TEXT.
    std::vector<UINT> Formats() const override;
    std::size_t Size(UINT format) const override;
    void Write(UINT format, std::size_t nOffset, std::size_t nCount, BYTE* pOut) const override;

private:
    UINT m_nBinaryFormat;
    std::unique_ptr<BYTE[]> m_pBytes;
    std::size_t m_nCount;
    HexPos m_nFirst;
    UINT m_nBytesPerRow;
};

}  // namespace hexview
