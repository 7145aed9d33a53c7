// Colour arithmetic for light and dark themes: the contrast of two colours as WCAG 2 defines it,
// and colours of the same hue and saturation at another lightness (HSL). Needs no toolkit.
#pragma once

#include "Win32Types.h"

namespace colors {

// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(COLORREF color);
// (L1 + 0.05) / (L2 + 0.05) of the lighter over the darker: 1 to 21. Text wants 4.5 at least.
double ContrastRatio(COLORREF first, COLORREF second);

// The lightness of the colour in HSL, 0 to 1.
double Lightness(COLORREF color);
// The colour with the same hue and saturation at the given lightness (0 black, 1 white).
COLORREF WithLightness(COLORREF color, double lightness);
// The colour made lighter (on a background darker than it can be made to stand out from) or
// darker, hue and saturation kept, just as far as it takes to reach `ratio` against the
// background; the colour itself when it does already. When even white or black falls short, the
// one of the two that comes closest.
COLORREF WithContrast(COLORREF color, COLORREF background, double ratio);

}  // namespace colors
