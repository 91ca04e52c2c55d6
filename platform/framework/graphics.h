#pragma once
// Colours, fonts and small geometry types of the window framework.

#include <cstdint>
#include <string>

// 0x00BBGGRR for plain colours; system colours have the top bit set and a
// system colour index in the low byte, resolved by the view.
using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clBtnFace = clSystemColor | 15u;
constexpr TColor clWindowText = clSystemColor | 8u;
constexpr TColor clWindow = clSystemColor | 5u;
constexpr TColor clBlack = 0x000000u;
constexpr TColor clWhite = 0xFFFFFFu;
constexpr TColor clRed = 0x0000FFu;
constexpr TColor clYellow = 0x00FFFFu;
constexpr TColor clAqua = 0xFFFF00u;
constexpr TColor clFuchsia = 0xFF00FFu;
constexpr TColor clTeal = 0x808000u;
constexpr TColor clNavy = 0x800000u;

constexpr bool IsSystemColor(TColor c) {
    return (c & clSystemColor) != 0;
}
constexpr int SystemColorIndex(TColor c) {
    return static_cast<int>(c & 0xFFu);
}
constexpr int RedOf(TColor c) {
    return static_cast<int>(c & 0xFFu);
}
constexpr int GreenOf(TColor c) {
    return static_cast<int>((c >> 8) & 0xFFu);
}
constexpr int BlueOf(TColor c) {
    return static_cast<int>((c >> 16) & 0xFFu);
}

using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset RUSSIAN_CHARSET = 204;

// Height < 0: character height in pixels; > 0: cell height.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;
    bool Bold = false;
    TFontCharset Charset = DEFAULT_CHARSET;

    bool operator==(const TFont&) const = default;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TRect&) const = default;
};

// Mouse buttons and modifier keys held during a mouse event.
enum TShiftStateFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;
