// Letter case by the system's invariant mapping, one character at a time.

#include "platform/runtime/utf8.h"

#include <windows.h>

char32_t UpperCaseCharacter(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    // Characters outside the basic plane have no case mapping that matters
    // for the locale's markers; they are compared as they are.
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
        return c;
    WCHAR in = static_cast<WCHAR>(c), out = 0;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &in, 1, &out, 1) != 1)
        return c;
    return out;
}
