#pragma once
// The program's texts in the user's language. Every text the user can see is
// written in Russian in the code, marked with Tr (translated where it is
// used) or TrNoop (stored untranslated, translated where it is shown), and
// has its English translation in po/en.po; the build fails on a marked text
// that has none there.

// The text in the user's language (UserLanguage()): `russian` itself for a
// Russian-speaking user, else its English translation.
const char* Tr(const char* russian);

// Marks a text for translation without translating it.
constexpr const char* TrNoop(const char* russian) {
    return russian;
}
