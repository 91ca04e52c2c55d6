// The warning shown when the armed wake-up cannot wake the machine: for
// every obstacle, plain Russian that says what to do, with nothing that
// needs English or a source tree (the package's name aside).

#include "main_window/wake_warning.h"
#include "platform/runtime/language.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using testing::HasSubstr;
using testing::Not;

namespace {

TEST(WakeWarningText, EachObstacleSaysWhatToDoInRussian) {
    struct Case {
        TWakeSupport support;
        const char* which; // the sleep it will not come back from
        const char* todo;
    };
    TWakeSupport refused{false, false, TWakeObstacle::WakeTimersDisallowed};
    refused.RefusedOnMains = true;
    const Case cases[] = {
        {{false, false, TWakeObstacle::NoWakeClock},
         "ни из сна, ни из гибернации",
         "нет часов, которые могут его разбудить"},
        {{false, false, TWakeObstacle::NoSleepHook},
         "ни из сна, ни из гибернации",
         "Чтобы он просыпался, установите пакет zornik"},
        {{true, false, TWakeObstacle::NoSleepHook},
         "время из гибернации",
         "и из гибернации, установите пакет zornik"},
        {{true, false, TWakeObstacle::NoWakeService},
         "время из гибернации",
         "Служба пробуждения пакета zornik не отвечает"},
        {{false, false, TWakeObstacle::NoWakeService},
         "ни из сна, ни из гибернации",
         "не из установленного пакета или система не запускает его службы"},
        {{false, false, TWakeObstacle::ResumeUnsupported},
         "ни из сна, ни из гибернации",
         "не поддерживает пробуждение по таймеру"},
        {refused, "ни из сна, ни из гибернации", "Разрешите их"},
    };
    for (const auto& c : cases) {
        const std::string text = WakeWarningText(c.support);
        SCOPED_TRACE(text);
        EXPECT_THAT(text, HasSubstr(c.which));
        EXPECT_THAT(text, HasSubstr(c.todo));
        EXPECT_THAT(text, HasSubstr("Будильник включен"));
        std::string latin;
        for (char ch : text)
            if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
                latin += ch;
        EXPECT_TRUE(latin.empty() || latin == "zornik") << latin;
    }
    EXPECT_EQ(WakeWarningText({}), "");
}

// Modern Standby: "may not", from standby only; hibernation off adds how to
// turn it on: in Latin letters only the commands the user must type, and
// the name the system's own documents give that sleep.
TEST(WakeWarningText, ModernStandbySaysWhichSleepWakes) {
    TWakeSupport modern;
    modern.ModernStandby = true;
    std::string text = WakeWarningText(modern);
    EXPECT_THAT(text,
                HasSubstr("может не проснуться в назначенное время из сна (ждущего режима)."));
    EXPECT_THAT(text, HasSubstr("Из гибернации он проснётся"));
    EXPECT_THAT(text, Not(HasSubstr("powercfg")));

    modern.HibernationOff = true;
    text = WakeWarningText(modern);
    EXPECT_THAT(text, HasSubstr("программа не усыпляет его вовсе"));
    EXPECT_THAT(text, HasSubstr("powercfg /hibernate on и powercfg /hibernate /type full."));
    EXPECT_THAT(text, HasSubstr("Будильник включен"));
    std::string latin;
    for (char ch : text)
        latin += (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ? ch : ' ';
    EXPECT_THAT(latin, testing::MatchesRegex(
                           " *Modern Standby +powercfg +hibernate +on +powercfg +hibernate +type "
                           "+full *"));
}

// To a user who does not speak Russian the whole box is English: every piece
// it is joined from is translated.
TEST(WakeWarningText, EnglishHasNoRussianLeft) {
    TWakeSupport refused{true, true, TWakeObstacle::WakeTimersDisallowed};
    refused.RefusedOnBattery = true;
    refused.ModernStandby = true;
    TWakeSupport modernWithoutHibernation = refused;
    modernWithoutHibernation.HibernationOff = true;
    const TWakeSupport cases[] = {{false, false, TWakeObstacle::NoWakeClock},
                                  {true, false, TWakeObstacle::NoSleepHook},
                                  {true, false, TWakeObstacle::NoWakeService},
                                  refused,
                                  modernWithoutHibernation};
    UserLanguage() = TLanguage::English;
    for (const TWakeSupport& support : cases) {
        const std::string text = WakeWarningText(support);
        SCOPED_TRACE(text);
        EXPECT_THAT(text, HasSubstr("The computer will not wake up at the set time"));
        EXPECT_THAT(text, HasSubstr("The alarm is on"));
        // Cyrillic letters are U+0400 to U+04FF: lead bytes 0xD0 to 0xD3.
        for (char ch : text)
            EXPECT_FALSE(static_cast<unsigned char>(ch) >= 0xD0 &&
                         static_cast<unsigned char>(ch) <= 0xD3);
    }
    UserLanguage() = TLanguage::Russian;
}

} // namespace
