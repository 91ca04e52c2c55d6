#pragma once
// The panels' pictograms, drawn with GDI.

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"
#include "platform/framework/pictogram.h"

#include <windows.h>

// Draws the pictogram centred in `box`, about `size` pixels high, in `color`
// on a ground of `background`.
void DrawWin32Pictogram(HDC dc, TPictogram pictogram, const RECT& box, int size, COLORREF color,
                        COLORREF background);
