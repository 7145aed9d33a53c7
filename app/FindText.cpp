// The text search of the hex view panel.
#include "FindText.h"

#include <cctype>
#include <string>

// Every byte pair is compared through the locale's lower-case mapping, so the positions found
// are those of a plain comparison at each position in turn; the search only skips positions that
// the byte under the text's last one rules out (Horspool's rule on the lower-case forms).
UINT FindTextNoCase(const BYTE* pData, UINT nSize, UINT nFrom, const BYTE* pText, UINT n) {
    if (n == 0 || nSize < n || nFrom > nSize - n) return nSize;
    BYTE lower[256];
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<BYTE>(std::tolower(c));
    std::string text(n, '\0');
    for (UINT j = 0; j < n; ++j) text[j] = static_cast<char>(lower[pText[j]]);
    const BYTE* pattern = reinterpret_cast<const BYTE*>(text.data());
    UINT shift[256];
    for (UINT& s : shift) s = n;
    for (UINT j = 0; j + 1 < n; ++j) shift[pattern[j]] = n - 1 - j;

    const BYTE last = pattern[n - 1];
    const UINT end = nSize - n;  // the last position where the text fits
    for (UINT i = nFrom; i <= end;) {
        const BYTE c = lower[pData[i + n - 1]];
        if (c == last) {
            UINT j = 0;
            while (j + 1 < n && lower[pData[i + j]] == pattern[j]) ++j;
            if (j + 1 >= n) return i;
        }
        const UINT step = shift[c];
        if (end - i < step) break;
        i += step;
    }
    return nSize;
}
