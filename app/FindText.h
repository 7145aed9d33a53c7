// The dialog's text search over the bytes the hex view shows.
#pragma once

#include "Win32Types.h"

// The first position from nFrom on where the n bytes of pText stand in the nSize bytes of pData,
// letters of either case counting as equal under the current locale's lower-case mapping; nSize
// when there is none (also when n is 0 or the text does not fit behind nFrom).
UINT FindTextNoCase(const BYTE* pData, UINT nSize, UINT nFrom, const BYTE* pText, UINT n);

// The same search with the lower-case mapping given as a table: two bytes count as equal when
// lower[] maps them to the same byte. FindTextNoCase passes the table built from std::tolower;
// any mapping works, also one that folds three or more bytes together.
UINT FindTextFolded(const BYTE lower[256], const BYTE* pData, UINT nSize, UINT nFrom,
                    const BYTE* pText, UINT n);
