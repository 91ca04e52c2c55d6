// The Windows answer to "can the wake timer wake this machine": the active
// plan's "Allow wake timers" on mains and on battery against the power source
// in use, through a power API the test answers; and the real system's answer
// under Wine, agreeing with what SetWaitableTimer itself reports for a timer
// armed with the resume option, and leaving no handle.

#include "main_window/wake_warning.h"
#include "platform/windows/kernel_wake_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

using testing::HasSubstr;

namespace {

constexpr GUID kSleepSubgroup = {
    0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
constexpr GUID kAllowRtcWake = {
    0xbd3b718a, 0x0680, 0x4d9d, {0x8a, 0xb2, 0xe1, 0xd2, 0xb4, 0xac, 0x80, 0x6d}};

// What the fake power API answers; a value of -1 fails the read.
struct TAnswers {
    int Ac = 1;
    int Dc = 1;
    BYTE AcLine = 1;      // 0 battery, 1 mains, 255 unknown
    BYTE BatteryFlag = 1; // 128 no battery, 255 unknown
} answers;

DWORD WINAPI FakeGetActiveScheme(HKEY, GUID** scheme) {
    *scheme = static_cast<GUID*>(LocalAlloc(LPTR, sizeof(GUID)));
    return ERROR_SUCCESS;
}

DWORD Read(int answer, const GUID* subgroup, const GUID* setting, DWORD* value) {
    if (answer < 0 || !IsEqualGUID(*subgroup, kSleepSubgroup) ||
        !IsEqualGUID(*setting, kAllowRtcWake))
        return ERROR_FILE_NOT_FOUND;
    *value = static_cast<DWORD>(answer);
    return ERROR_SUCCESS;
}

DWORD WINAPI FakeReadAc(HKEY, const GUID*, const GUID* subgroup, const GUID* setting,
                        DWORD* value) {
    return Read(answers.Ac, subgroup, setting, value);
}

DWORD WINAPI FakeReadDc(HKEY, const GUID*, const GUID* subgroup, const GUID* setting,
                        DWORD* value) {
    return Read(answers.Dc, subgroup, setting, value);
}

BOOL WINAPI FakePowerStatus(SYSTEM_POWER_STATUS* status) {
    status->ACLineStatus = answers.AcLine;
    status->BatteryFlag = answers.BatteryFlag;
    return TRUE;
}

// What GetPwrCapabilities answers; Known false fails the call.
struct TCapabilities {
    bool Known = true;
    bool S4 = true;
    bool HiberFile = true;
    bool AoAc = false;
    BYTE HiberFileType = 0; // 1 reduced, 2 full
} capabilities;

BOOLEAN WINAPI FakeGetPwrCapabilities(SYSTEM_POWER_CAPABILITIES* system) {
    *system = {};
    system->SystemS3 = !capabilities.AoAc;
    system->SystemS4 = capabilities.S4;
    system->HiberFilePresent = capabilities.HiberFile;
    system->spare2[2] = capabilities.AoAc;          // AoAc in Windows 8's layout
    system->spare3[0] = capabilities.HiberFileType; // Windows 10's
    return capabilities.Known;
}

constexpr TPowerApi kFakeApi{FakeGetActiveScheme, FakeReadAc, FakeReadDc, FakePowerStatus,
                             FakeGetPwrCapabilities};

enum class Source { Mains, Battery, Unknown, MainsNoBattery };

TEST(WindowsWakeSupportTest, AllowWakeTimersOnMainsAndBatteryAgainstThePowerSource) {
    struct Case {
        int ac, dc;
        Source source;
        bool wokenNow, refusedOnMains, refusedOnBattery;
        const char* said; // in the warning; nullptr: no warning
    };
    const Case cases[] = {
        {1, 1, Source::Mains, true, false, false, nullptr},
        {1, 1, Source::Battery, true, false, false, nullptr},
        {0, 1, Source::Mains, false, true, false,
         "запрещены в настройках электропитания при "
         "питании от сети"},
        {2, 1, Source::Mains, false, true, false, "при питании от сети"},
        // The laptops' usual plan: important timers only on battery.
        {1, 2, Source::Mains, true, false, true, "если будет работать от батареи"},
        {1, 2, Source::Battery, false, false, true, "ни из сна, ни из гибернации"},
        {0, 1, Source::Battery, true, true, false, "если будет работать от сети"},
        {2, 0, Source::Battery, false, true, true, "и при питании от сети, и от батареи"},
        {1, 0, Source::Unknown, false, false, true, "при питании от батареи"},
        // A desktop has no battery: its battery setting never applies.
        {1, 0, Source::MainsNoBattery, true, false, false, nullptr},
        {0, 0, Source::MainsNoBattery, false, true, false, "при питании от сети"},
        // Values it does not know, or cannot read, refuse nothing.
        {3, -1, Source::Battery, true, false, false, nullptr},
        {-1, -1, Source::Mains, true, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AC " << c.ac << ", DC " << c.dc << ", source "
                                        << static_cast<int>(c.source));
        answers.Ac = c.ac;
        answers.Dc = c.dc;
        answers.AcLine = c.source == Source::Battery ? 0 : c.source == Source::Unknown ? 255 : 1;
        answers.BatteryFlag = c.source == Source::MainsNoBattery ? 128
                              : c.source == Source::Unknown      ? 255
                                                                 : 1;
        const TWakeSupport found = QueryWakeTimerSetting(kFakeApi);
        EXPECT_EQ(found.Standby, c.wokenNow);
        EXPECT_EQ(found.Hibernation, c.wokenNow);
        EXPECT_EQ(found.RefusedOnMains, c.refusedOnMains);
        EXPECT_EQ(found.RefusedOnBattery, c.refusedOnBattery);
        EXPECT_EQ(found.OnBattery, c.source == Source::Battery);
        const std::string text = WakeWarningText(found);
        if (c.said) {
            EXPECT_EQ(found.Obstacle, TWakeObstacle::WakeTimersDisallowed);
            EXPECT_THAT(text, HasSubstr(c.said));
            EXPECT_THAT(text, HasSubstr("«Включить»"));
        } else {
            EXPECT_EQ(found.Obstacle, TWakeObstacle::None);
            EXPECT_EQ(text, "");
        }
    }
}

// Modern Standby: a timer may not wake the machine from its sleep, hibernation
// does; where hibernation is off too, the warning says that and how to turn
// it on. Against the wake-timer settings, which still say what they refuse.
TEST(WindowsWakeSupportTest, ModernStandbyAndHibernationSaidWithTheWakeTimerSetting) {
    struct Case {
        TCapabilities caps;
        int ac; // "Allow wake timers" on mains (and on battery)
        bool modernStandby, hibernationOff;
        const char* headline; // nullptr: no warning
        const char* said;
    };
    const char* const kMay =
        "Компьютер может не проснуться в назначенное время из сна (ждущего режима).";
    const char* const kHibernationWakes = "Из гибернации он проснётся";
    const char* const kTurnOn = "Гибернация на нём выключена";
    const Case cases[] = {
        // An S3 machine: hibernation on or off, no warning.
        {{true, true, true, false}, 1, false, false, nullptr, nullptr},
        {{true, true, false, false}, 1, false, false, nullptr, nullptr},
        {{true, false, false, false}, 1, false, false, nullptr, nullptr},
        // Modern Standby.
        {{true, true, true, true}, 1, true, false, kMay, kHibernationWakes},
        {{true, true, false, true}, 1, true, true, kMay, kTurnOn},
        {{true, false, true, true}, 1, true, true, kMay, kTurnOn},
        {{true, false, false, true}, 1, true, true, kMay, "powercfg /hibernate on"},
        // A reduced hibernation file cannot hibernate: the same as off.
        {{true, true, true, true, 1}, 1, true, true, kMay, "powercfg /hibernate /type full"},
        {{true, true, true, true, 2}, 1, true, false, kMay, kHibernationWakes},
        // With wake timers refused the stronger warning leads, and Modern
        // Standby follows it.
        {{true, true, true, true},
         0,
         true,
         false,
         "ни из сна, ни из гибернации",
         kHibernationWakes},
        {{true, false, true, true}, 2, true, true, "Разрешите их", kTurnOn},
        // GetPwrCapabilities failing, or a system older than Windows 8.
        {{false, false, false, true}, 1, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "S4 " << c.caps.S4 << ", hiberfile " << c.caps.HiberFile << ", AoAc "
                     << c.caps.AoAc << ", known " << c.caps.Known << ", wake timers " << c.ac);
        capabilities = c.caps;
        answers = TAnswers{};
        answers.Ac = answers.Dc = c.ac;
        const TWakeSupport found = QueryWakeTimerSetting(kFakeApi);
        EXPECT_EQ(found.ModernStandby, c.modernStandby);
        EXPECT_EQ(found.HibernationOff, c.hibernationOff);
        const std::string text = WakeWarningText(found);
        if (!c.headline) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_THAT(text, HasSubstr(c.headline));
        EXPECT_THAT(text, HasSubstr("современном режиме ожидания"));
        EXPECT_THAT(text, HasSubstr(c.said));
        EXPECT_THAT(text, HasSubstr("Будильник включен"));
    }
    capabilities = TCapabilities{};
    answers = TAnswers{};
}

TEST(WindowsWakeSupportTest, WithoutThePlansCallsNothingIsRefused) {
    const TWakeSupport found = QueryWakeTimerSetting(TPowerApi{});
    EXPECT_TRUE(found.Standby && found.Hibernation);
    EXPECT_EQ(found.Obstacle, TWakeObstacle::None);
}

TEST(WindowsWakeSupportTest, AgreesWithTheSystemsOwnReportOfResumeTimers) {
    HANDLE timer = CreateWaitableTimerA(nullptr, TRUE, nullptr);
    ASSERT_NE(timer, nullptr);
    LARGE_INTEGER due;
    due.QuadPart = -36000000000LL;
    SetLastError(ERROR_SUCCESS);
    ASSERT_TRUE(SetWaitableTimer(timer, &due, 0, nullptr, nullptr, TRUE));
    const bool unsupported = GetLastError() == ERROR_NOT_SUPPORTED;
    CancelWaitableTimer(timer);
    CloseHandle(timer);

    DWORD before = 0, after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &before);
    const TWakeSupport support = QueryWakeSupport();
    GetProcessHandleCount(GetCurrentProcess(), &after);
    EXPECT_EQ(after, before);

    EXPECT_EQ(support.Standby, support.Hibernation);
    if (unsupported)
        EXPECT_EQ(support.Obstacle, TWakeObstacle::ResumeUnsupported);
    else
        EXPECT_NE(support.Obstacle, TWakeObstacle::ResumeUnsupported);
    // Woken now or not, the setting that refuses is named.
    if (support.Obstacle == TWakeObstacle::WakeTimersDisallowed)
        EXPECT_TRUE(support.RefusedOnMains || support.RefusedOnBattery);
    else
        EXPECT_EQ(support.Standby, support.Obstacle == TWakeObstacle::None);
}

} // namespace
