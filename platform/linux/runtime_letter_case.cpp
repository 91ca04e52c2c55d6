// Letter case by the C library's Unicode tables. C.UTF-8 holds them whatever
// the user's locale; without it the environment's locale serves.

#include "platform/runtime/utf8.h"

#include <locale.h>
#include <wctype.h>

namespace {

locale_t CaseLocale() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l != nullptr ? l : newlocale(LC_CTYPE_MASK, "", nullptr);
    }();
    return loc;
}

} // namespace

char32_t UpperCaseCharacter(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    const locale_t loc = CaseLocale();
    return loc != nullptr ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc)) : c;
}
