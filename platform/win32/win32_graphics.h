#pragma once
// The framework's colours and fonts as GDI objects.

#include "platform/framework/graphics.h"

#include <windows.h>

// Plain colours as they are; system colours from GetSysColor.
COLORREF ToColorRef(TColor color);

// An owned GDI font made from a TFont. `textOnly` asks for a font that draws
// letters and digits even when the TFont asks for a symbol character set
// (the panels draw their own pictograms for symbol captions).
class TWin32Font {
public:
    TWin32Font() = default;
    ~TWin32Font();
    TWin32Font(const TWin32Font&) = delete;
    TWin32Font& operator=(const TWin32Font&) = delete;

    // Replaces the held font, its height scaled from 96 per inch to `dpi`.
    // With a window, the window gets the new font (WM_SETFONT) before the
    // previous one is deleted.
    HFONT Set(const TFont& font, UINT dpi, bool textOnly = false, HWND window = nullptr);
    HFONT Handle() const { return font_; }

private:
    HFONT font_ = nullptr;
};

// An owned solid brush, remade when the colour changes.
class TWin32Brush {
public:
    TWin32Brush() = default;
    ~TWin32Brush();
    TWin32Brush(const TWin32Brush&) = delete;
    TWin32Brush& operator=(const TWin32Brush&) = delete;

    HBRUSH Get(COLORREF color);

private:
    HBRUSH brush_ = nullptr;
    COLORREF color_ = 0;
};
