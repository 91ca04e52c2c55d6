#pragma once
// The pictograms that the panels' one-character captions stand for. The
// window asks for a symbol font, in which a character's code picks a picture;
// each window back end draws its own pictures for those codes.

#include <string>

enum class TPictogram {
    Text,     // no pictogram: the caption is drawn as text (countdown digits)
    Expand,   // "д" (0xE4): the collapsed window, which grows up and right
    Collapse, // "е" (0xE5): the expanded window, which shrinks down and left
    Moon,     // "Z" (0x5A): hibernate
    LogOff,   // "Ц" (0xD6): log off
    PowerOff, // "э" (0xFD): power off
};

// The pictogram of a caption in a symbol font.
TPictogram PictogramFor(const std::string& caption);
