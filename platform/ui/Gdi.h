// Icons and fonts.
#pragma once

#include "UiTypes.h"

// The program's icon with the given resource number; shared, never freed. nullptr when the
// program has no such icon.
HICON LoadIcon(UINT nIDResource);

// A font object. It starts without a font; making one (CreateFontIndirect) and handing it to a
// window come with the hex view, the program's only user of fonts of its own.
class CFont {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    ~CFont() = default;
};
