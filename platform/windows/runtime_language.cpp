// The user's language: the language of Windows' own menus and dialogs for
// this user, which is what users choose as the language they read.

#include "platform/runtime/language.h"

#include <windows.h>

TLanguage SystemUserLanguage() {
    return LanguageOfLangId(GetUserDefaultUILanguage());
}
