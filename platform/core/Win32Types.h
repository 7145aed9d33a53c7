// The basic types, values and flags that the program's code uses under their familiar names.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A file handle is a POSIX file descriptor.
using HANDLE = int;
constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Length of the program's path buffers, in characters including the terminating zero.
constexpr DWORD kPathBufferLength = 520;

// Points, rectangles, sizes and colours: plain structs shared by the window layer and the hex
// view's arithmetic, which needs no window.
#define KELTO_GEOMETRY_TYPES_DEFINED

struct POINT {
    LONG x;
    LONG y;
};

// A rectangle holds the points with left <= x < right and top <= y < bottom.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// 0x00BBGGRR: red in the low byte.
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF color) { return static_cast<BYTE>(color & 0xFF); }
constexpr BYTE GetGValue(COLORREF color) { return static_cast<BYTE>((color >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF color) { return static_cast<BYTE>((color >> 16) & 0xFF); }

// nNumber * nNumerator / nDenominator with a 64-bit product, rounded to the nearest whole number
// (halves away from zero); -1 when nDenominator is 0 or the result does not fit an int.
constexpr int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) return -1;
    const long long product = static_cast<long long>(nNumber) * nNumerator;
    const long long denominator = nDenominator < 0 ? -static_cast<long long>(nDenominator)
                                                   : static_cast<long long>(nDenominator);
    const long long numerator = nDenominator < 0 ? -product : product;
    const long long half = denominator / 2;
    const long long result =
        numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator;
    return result > INT32_MAX || result < INT32_MIN ? -1 : static_cast<int>(result);
}

// Message box flags.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;  // the second button (No) is the default
constexpr UINT MB_DEFMASK = 0x00000F00;

// Message box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
