// The user's language from the locale variables of the environment, read
// directly rather than through setlocale: a Russian-speaking user whose
// locale is not generated on this machine is still spoken to in Russian.

#include "platform/runtime/language.h"

#include <cstdlib>

TLanguage SystemUserLanguage() {
    return LanguageOfLocaleVariables(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                     std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}
