// Icons, fonts, colours and drawing: GDI objects (fonts, brushes, bitmaps, rectangular regions)
// behind handles, and device contexts that draw into a window's paint, into a bitmap, or only
// measure text.
#pragma once

#include <memory>

#include "UiTypes.h"
#include "WindowServices.h"

// The program's icon with the given resource number; shared, never freed. nullptr when the
// program has no such icon.
HICON LoadIcon(UINT nIDResource);

// ---------------------------------------------------------------------------------------------
// Handles and stock objects

using HGDIOBJ = void*;
struct HFONT__;
using HFONT = HFONT__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HDC__;
using HDC = HDC__*;

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// A stock object lives as long as the program; DeleteObject leaves it alone. The fixed fonts
// are the desktop's monospace font, the others its interface font.
HGDIOBJ GetStockObject(int nIndex);
// FALSE for a handle that names no object.
BOOL DeleteObject(HGDIOBJ hObject);
// Copies the object's description (a LOGFONT for a font) into the buffer; returns the number of
// bytes copied, 0 for a handle that names no object or a buffer that is too small.
int GetObject(HGDIOBJ hObject, int nCount, void* lpObject);

// ---------------------------------------------------------------------------------------------
// Fonts

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr int LF_FACESIZE = 32;

// The description of a font. lfHeight < 0: the character height in pixels; > 0: taken the same
// way; 0: the desktop's usual size. The low two bits of lfPitchAndFamily ask for a pitch: with
// FIXED_PITCH the face is used when it is installed and fixed-pitch, else the desktop's monospace
// font. The character set is not used: text is drawn from the process's locale.
struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
using LPLOGFONT = LOGFONT*;

HFONT CreateFontIndirect(const LOGFONT* lpLogFont);

// ---------------------------------------------------------------------------------------------
// Colours of the desktop

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_HOTLIGHT = 26;  // a link

// The desktop theme's colour as the theme is now; fixed values while no toolkit runs.
COLORREF GetSysColor(int nIndex);
// Whether the desktop's theme is dark: light text on dark backgrounds (Adwaita-dark, or
// GTK_THEME=Adwaita:dark). Asked anew at each call, so that a change of the theme while the
// program runs (gtk-theme-name) is seen at the next paint. FALSE while no toolkit runs.
BOOL IsDarkTheme();

// ---------------------------------------------------------------------------------------------
// GDI objects

class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    // Deletes the object it holds (stock objects stay).
    virtual ~CGdiObject();

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int nIndex);
    int GetObject(int nCount, void* lpObject) const;
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    int GetLogFont(LOGFONT* pLogFont) const;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CDC;

class CBitmap : public CGdiObject {
public:
    // A bitmap for drawing off-screen with the colours of the device (at least 1 x 1), nWidth x
    // nHeight of the DC's logical pixels at the DC's content scale: for a DC of a window at
    // GDK_SCALE=2, twice as many device pixels each way.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    // The device pixels, row by row from the top, 4 bytes each: blue, green, red, 0. Copies at
    // most dwCount bytes; returns the number copied. Take the bitmap out of its DC first.
    LONG GetBitmapBits(DWORD dwCount, void* lpBits) const;
    // The size in device pixels.
    SIZE GetBitmapDimension() const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

// Only rectangular regions exist.
class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT lpRect);
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

// ---------------------------------------------------------------------------------------------
// Device contexts

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr DWORD SRCCOPY = 0x00CC0020;

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOPREFIX = 0x0800;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

namespace layer {
struct DcState;
}

// Draws into a window's paint (CPaintDC), into the bitmap selected into a memory DC
// (CreateCompatibleDC), or only measures (CClientDC). Selecting a nullptr font or bitmap puts
// the DC's own one back: the toolkit's normal font, the memory DC's 1 x 1 bitmap.
class CDC {
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC m_hDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    // The DC object of a handle; only DCs of the layer's own making have handles.
    static CDC* FromHandle(HDC hDC);

    // A memory DC that draws like pDC (or the screen, for nullptr), at its content scale.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // A copy of the region limits all drawing; nullptr removes the limit. Returns 0 when the
    // region is not one, else 1 (nothing left to draw in) or 2 (a rectangle).
    int SelectClipRgn(CRgn* pRgn);

    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);

    int FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillSolidRect(LPCRECT lpRect, COLORREF crColor);

    // Draws the text with its top-left corner at the rectangle's and cuts it at the rectangle.
    // DT_SINGLELINE and DT_NOPREFIX are what this layer draws whatever the flags: one line, '&'
    // as itself. In OPAQUE mode the text's cells get the background colour first. nCount -1:
    // up to the terminating zero. Returns the height of the text.
    int DrawText(const char* lpszString, int nCount, LPRECT lpRect, UINT nFormat);

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                DWORD dwRop);

    // The advance widths of the characters nFirstChar to nLastChar.
    BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, int* lpBuffer) const;
    // Width and height of the text in the selected font.
    SIZE GetTextExtent(const char* lpszString, int nCount) const;
    BOOL GetTextExtentPoint32(const char* lpszString, int nCount, SIZE* lpSize) const;
    // LOGPIXELSX and LOGPIXELSY: the same logical resolution for every DC, the one that the
    // layer turns a LOGFONT's pixel height into points with (96 times the desktop's text-scaling
    // factor); coordinates are logical pixels at any content scale.
    int GetDeviceCaps(int nIndex) const;

protected:
    friend struct DcAccess;
    std::unique_ptr<layer::DcState> m_state;
};

// The DC of the WM_PAINT being handled; the whole client area is to be painted. Outside a paint
// its drawing goes nowhere.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    HWND m_hWnd;
};

// Has the window paint its client area into the DC, as it would on the screen (caret included),
// with the DC's origin at the client area's top-left corner. Only windows of the program's own
// classes paint themselves this way.
BOOL PrintWindow(HWND hWnd, HDC hdcBlt, UINT nFlags);

// A DC of the window's client area, for measuring text.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

    HWND m_hWnd;
};
