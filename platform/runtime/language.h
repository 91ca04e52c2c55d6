#pragma once
// The language the program speaks to its user: Russian, the language its
// texts are written in, to a Russian-speaking user, and English to everyone
// else.

#include <cstdint>

enum class TLanguage { Russian, English };

// The language named by the POSIX locale variables, by gettext's rules: the
// messages locale is the first set of LC_ALL, LC_MESSAGES and LANG; under
// the "C" or "POSIX" locale (or none) the program speaks English; otherwise
// the first of LANGUAGE's colon-separated entries that is Russian or English
// decides, and failing that the messages locale's own language. Null stands
// for an unset variable.
TLanguage LanguageOfLocaleVariables(const char* language, const char* lcAll, const char* lcMessages,
                                    const char* lang);

// The language of a Windows language identifier (LANGID): Russian for any
// Russian sub-language.
TLanguage LanguageOfLangId(std::uint16_t langId);

// The user's language as the system names it: on Linux the process's locale
// variables, on Windows the user's UI language (GetUserDefaultUILanguage).
TLanguage SystemUserLanguage();

// The language the program's texts are shown in (main thread). Russian until
// the program loads the user's; tests assign it.
TLanguage& UserLanguage();

// UserLanguage() = SystemUserLanguage(), once at start.
void LoadUserLanguage();
