// WCAG 2 contrast and HSL lightness.
#include "Colors.h"

#include <algorithm>
#include <cmath>

namespace colors {
namespace {

double Linear(int channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

struct Hsl {
    double hue;  // 0 to 6, in sixths of the circle
    double saturation;
    double lightness;
};

Hsl ToHsl(COLORREF color) {
    const double r = GetRValue(color) / 255.0;
    const double g = GetGValue(color) / 255.0;
    const double b = GetBValue(color) / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    Hsl hsl{0, 0, (high + low) / 2};
    const double chroma = high - low;
    if (chroma <= 0) return hsl;
    hsl.saturation = chroma / (1 - std::fabs(2 * hsl.lightness - 1));
    if (high == r) {
        hsl.hue = std::fmod((g - b) / chroma + 6, 6);
    } else if (high == g) {
        hsl.hue = (b - r) / chroma + 2;
    } else {
        hsl.hue = (r - g) / chroma + 4;
    }
    return hsl;
}

BYTE Channel(double value) {
    return static_cast<BYTE>(std::clamp(std::lround(value * 255), 0L, 255L));
}

COLORREF FromHsl(const Hsl& hsl) {
    const double chroma = (1 - std::fabs(2 * hsl.lightness - 1)) * hsl.saturation;
    const double second = chroma * (1 - std::fabs(std::fmod(hsl.hue, 2) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hsl.hue) % 6) {
        case 0: r = chroma; g = second; break;
        case 1: r = second; g = chroma; break;
        case 2: g = chroma; b = second; break;
        case 3: g = second; b = chroma; break;
        case 4: r = second; b = chroma; break;
        default: r = chroma; b = second; break;
    }
    const double base = hsl.lightness - chroma / 2;
    return RGB(Channel(r + base), Channel(g + base), Channel(b + base));
}

}  // namespace

double RelativeLuminance(COLORREF color) {
    return 0.2126 * Linear(GetRValue(color)) + 0.7152 * Linear(GetGValue(color)) +
           0.0722 * Linear(GetBValue(color));
}

double ContrastRatio(COLORREF first, COLORREF second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double Lightness(COLORREF color) { return ToHsl(color).lightness; }

COLORREF WithLightness(COLORREF color, double lightness) {
    Hsl hsl = ToHsl(color);
    hsl.lightness = std::clamp(lightness, 0.0, 1.0);
    return FromHsl(hsl);
}

COLORREF WithContrast(COLORREF color, COLORREF background, double ratio) {
    if (ContrastRatio(color, background) >= ratio) return color;
    // Towards white on a background that white stands out from more than black does, else
    // towards black.
    const bool lighter = ContrastRatio(RGB(255, 255, 255), background) >= ContrastRatio(RGB(0, 0, 0), background);
    const Hsl hsl = ToHsl(color);
    double reached = lighter ? 1.0 : 0.0;  // the far end: the best there is
    double kept = hsl.lightness;           // falls short
    // The contrast grows steadily as the lightness moves away from the background's: halve the
    // interval until the step is below what one channel value changes.
    for (int step = 0; step < 20; ++step) {
        const double middle = (reached + kept) / 2;
        Hsl trial = hsl;
        trial.lightness = middle;
        if (ContrastRatio(FromHsl(trial), background) >= ratio) {
            reached = middle;
        } else {
            kept = middle;
        }
    }
    Hsl result = hsl;
    result.lightness = reached;
    COLORREF adjusted = FromHsl(result);
    // Rounding to whole channel values may land a hair short: one more step outward.
    for (int step = 0; step < 255 && ContrastRatio(adjusted, background) < ratio; ++step) {
        result.lightness = std::clamp(result.lightness + (lighter ? 1.0 : -1.0) / 255, 0.0, 1.0);
        const COLORREF next = FromHsl(result);
        if (next == adjusted && (result.lightness == 0.0 || result.lightness == 1.0)) break;
        adjusted = next;
    }
    return adjusted;
}

}  // namespace colors
