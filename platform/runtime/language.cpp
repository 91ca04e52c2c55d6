#include "platform/runtime/language.h"

#include <string_view>

namespace {

// The language part of a locale name or a LANGUAGE entry: "ru" of
// "ru_RU.UTF-8@euro".
std::string_view LanguagePart(std::string_view name) {
    return name.substr(0, name.find_first_of("_.@"));
}

bool IsSet(const char* value) {
    return value && *value;
}

} // namespace

TLanguage LanguageOfLocaleVariables(const char* language, const char* lcAll, const char* lcMessages,
                                    const char* lang) {
    const char* messages = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : lang;
    if (!IsSet(messages))
        return TLanguage::English;
    const std::string_view locale = messages;
    if (LanguagePart(locale) == "C" || locale == "POSIX")
        return TLanguage::English;
    // LANGUAGE lists the user's languages by preference; those the program
    // does not speak are passed over.
    if (IsSet(language)) {
        std::string_view list = language;
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            const std::string_view entry = LanguagePart(list.substr(0, colon));
            if (entry == "ru")
                return TLanguage::Russian;
            if (entry == "en")
                return TLanguage::English;
            list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        }
    }
    return LanguagePart(locale) == "ru" ? TLanguage::Russian : TLanguage::English;
}

TLanguage LanguageOfLangId(std::uint16_t langId) {
    constexpr std::uint16_t kLangRussian = 0x19; // PRIMARYLANGID of every Russian LANGID
    return (langId & 0x3FF) == kLangRussian ? TLanguage::Russian : TLanguage::English;
}

TLanguage& UserLanguage() {
    static TLanguage language = TLanguage::Russian;
    return language;
}

void LoadUserLanguage() {
    UserLanguage() = SystemUserLanguage();
}
