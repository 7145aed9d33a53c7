// The hex view's clipboard offer (see HexClipboardOffer.h).
#include "HexClipboardOffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "HexClipboardText.h"

namespace hexview {

HexClipboardOffer::HexClipboardOffer(UINT nBinaryFormat, std::unique_ptr<BYTE[]> pBytes,
                                     std::size_t nCount, HexPos nFirst, UINT nBytesPerRow)
    : m_nBinaryFormat(nBinaryFormat),
      m_pBytes(std::move(pBytes)),
      m_nCount(nCount),
      m_nFirst(nFirst),
      m_nBytesPerRow(nBytesPerRow) {}

std::vector<UINT> HexClipboardOffer::Formats() const { return {m_nBinaryFormat, CF_TEXT}; }

std::size_t HexClipboardOffer::Size(UINT format) const {
    if (format == m_nBinaryFormat) return kCountSize + m_nCount;
    if (format == CF_TEXT) return CopyTextSize(m_nCount, m_nFirst, m_nBytesPerRow) + 1;
    return 0;
}

void HexClipboardOffer::Write(UINT format, std::size_t nOffset, std::size_t nCount,
                              BYTE* pOut) const {
    const std::size_t nEnd = nOffset + nCount;
    if (format == m_nBinaryFormat) {
        // The count's bytes, then the selected ones.
        for (; nOffset < std::min(nEnd, kCountSize); ++nOffset) {
            *pOut++ = static_cast<BYTE>((m_nCount >> (8 * nOffset)) & 0xFF);
        }
        if (nOffset < nEnd) std::memcpy(pOut, m_pBytes.get() + (nOffset - kCountSize), nEnd - nOffset);
        return;
    }
    if (format != CF_TEXT) return;
    const std::size_t nTextSize = CopyTextSize(m_nCount, m_nFirst, m_nBytesPerRow);
    if (nOffset < nTextSize) {
        const std::size_t nText = std::min(nEnd, nTextSize) - nOffset;
        WriteCopyText(m_pBytes.get(), m_nCount, m_nFirst, m_nBytesPerRow, nOffset, nText,
                      reinterpret_cast<char*>(pOut));
        pOut += nText;
    }
    if (nOffset <= nTextSize && nEnd > nTextSize) *pOut = 0;  // the zero byte that ends the text
}

}  // namespace hexview
