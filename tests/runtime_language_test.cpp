// The language the program speaks, from the locale variables (gettext's
// order) and from a Windows language identifier.

#include "platform/runtime/language.h"

#include <gtest/gtest.h>

namespace {

struct TLocaleCase {
    const char* Language;
    const char* LcAll;
    const char* LcMessages;
    const char* Lang;
    TLanguage Expected;
};

class LocaleVariablesTest : public testing::TestWithParam<TLocaleCase> {};

TEST_P(LocaleVariablesTest, ChooseTheLanguage) {
    const TLocaleCase& c = GetParam();
    EXPECT_EQ(LanguageOfLocaleVariables(c.Language, c.LcAll, c.LcMessages, c.Lang), c.Expected);
}

constexpr auto ru = TLanguage::Russian;
constexpr auto en = TLanguage::English;

INSTANTIATE_TEST_SUITE_P(Table, LocaleVariablesTest,
                         testing::Values(
                             // The messages locale alone.
                             TLocaleCase{nullptr, nullptr, nullptr, "ru_RU.UTF-8", ru},
                             TLocaleCase{nullptr, nullptr, nullptr, "ru_UA.KOI8-U", ru},
                             TLocaleCase{nullptr, nullptr, nullptr, "ru", ru},
                             TLocaleCase{nullptr, nullptr, nullptr, "en_US.UTF-8", en},
                             TLocaleCase{nullptr, nullptr, nullptr, "de_DE.UTF-8", en},
                             TLocaleCase{nullptr, nullptr, nullptr, "fr_FR@euro", en},
                             TLocaleCase{nullptr, nullptr, nullptr, "C", en},
                             TLocaleCase{nullptr, nullptr, nullptr, "C.UTF-8", en},
                             TLocaleCase{nullptr, nullptr, nullptr, "POSIX", en},
                             TLocaleCase{nullptr, nullptr, nullptr, nullptr, en},
                             TLocaleCase{"", "", "", "", en},
                             // LC_ALL over LC_MESSAGES over LANG; an empty one counts as unset.
                             TLocaleCase{nullptr, "en_US.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", en},
                             TLocaleCase{nullptr, "ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ru},
                             TLocaleCase{nullptr, nullptr, "en_US.UTF-8", "ru_RU.UTF-8", en},
                             TLocaleCase{nullptr, "", "ru_RU.UTF-8", "de_DE.UTF-8", ru},
                             // LANGUAGE: the first entry the program speaks decides...
                             TLocaleCase{"ru", nullptr, nullptr, "de_DE.UTF-8", ru},
                             TLocaleCase{"fr:ru_RU:en", nullptr, nullptr, "de_DE.UTF-8", ru},
                             TLocaleCase{"en_GB:ru", nullptr, nullptr, "ru_RU.UTF-8", en},
                             // ...else the locale's own language...
                             TLocaleCase{"fr:de", nullptr, nullptr, "ru_RU.UTF-8", ru},
                             TLocaleCase{"::", nullptr, nullptr, "ru_RU.UTF-8", ru},
                             // ...and under the C locale it is not read at all.
                             TLocaleCase{"ru", "C", nullptr, "ru_RU.UTF-8", en},
                             TLocaleCase{"ru", nullptr, nullptr, nullptr, en}));

TEST(LangIdTest, AnyRussianSubLanguageIsRussian) {
    EXPECT_EQ(LanguageOfLangId(0x0419), ru); // Russian (Russia)
    EXPECT_EQ(LanguageOfLangId(0x0819), ru); // Russian (Moldova)
    EXPECT_EQ(LanguageOfLangId(0x0409), en); // English (United States)
    EXPECT_EQ(LanguageOfLangId(0x0407), en); // German
    EXPECT_EQ(LanguageOfLangId(0x0422), en); // Ukrainian
    EXPECT_EQ(LanguageOfLangId(0x0000), en);
}

} // namespace
