#include "platform/win32/win32_graphics.h"

#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_text.h"

COLORREF ToColorRef(TColor color) {
    if (IsSystemColor(color))
        return GetSysColor(SystemColorIndex(color));
    return RGB(RedOf(color), GreenOf(color), BlueOf(color));
}

TWin32Font::~TWin32Font() {
    if (font_)
        DeleteObject(font_);
}

HFONT TWin32Font::Set(const TFont& font, UINT dpi, bool textOnly, HWND window) {
    BYTE charset = font.Charset;
    if (textOnly && charset == SYMBOL_CHARSET)
        charset = DEFAULT_CHARSET;
    LOGFONTW lf{};
    lf.lfHeight = TWin32Dpi(dpi).Scale(font.Height);
    lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = Widen(font.Name);
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT previous = font_;
    font_ = CreateFontIndirectW(&lf);
    if (window)
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (previous)
        DeleteObject(previous);
    return font_;
}

TWin32Brush::~TWin32Brush() {
    if (brush_)
        DeleteObject(brush_);
}

HBRUSH TWin32Brush::Get(COLORREF color) {
    if (brush_ && color == color_)
        return brush_;
    if (brush_)
        DeleteObject(brush_);
    brush_ = CreateSolidBrush(color);
    color_ = color;
    return brush_;
}
