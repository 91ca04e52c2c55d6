#pragma once
// The pictograms that the panels' one-character captions stand for. The
// window asks for a symbol font, in which a character's code picks a picture;
// this back end draws its own pictures for those codes with GDI.

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

#include <string>

enum class TWin32Pictogram {
    Text,     // no pictogram: the caption is drawn as text (countdown digits)
    Expand,   // "д" (0xE4): the collapsed window, which grows up and right
    Collapse, // "е" (0xE5): the expanded window, which shrinks down and left
    Moon,     // "Z" (0x5A): hibernate
    LogOff,   // "Ц" (0xD6): log off
    PowerOff, // "э" (0xFD): power off
};

// The pictogram of a caption in a symbol font.
TWin32Pictogram Win32PictogramFor(const std::string& caption);

// Draws the pictogram centred in `box`, about `size` pixels high, in `color`
// on a ground of `background`.
void DrawWin32Pictogram(HDC dc, TWin32Pictogram pictogram, const RECT& box, int size,
                        COLORREF color, COLORREF background);
