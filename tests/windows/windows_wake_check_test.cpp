// `zornik.exe --check-wake`: the report made of the power plan's wake-timer
// setting, the power source and the machine's sleep states, read through a
// power API the test answers, with its verdict in both languages.

#include "main_window/wake_check.h"
#include "platform/runtime/language.h"
#include "platform/windows/kernel_wake_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

using testing::HasSubstr;

namespace {

struct TAnswers {
    int Ac = 1; // -1: the read fails
    int Dc = 1;
    BYTE AcLine = 1;      // 0 battery, 1 mains
    BYTE BatteryFlag = 1; // 128 no battery
    bool S1 = false;
    bool S2 = false;
    bool S3 = true;
    bool S4 = true;
    bool HiberFile = true;
    bool AoAc = false;
    SYSTEM_POWER_STATE RtcWake = PowerSystemHibernate;
    int HiberFileType = 2; // -1: not in the registry
} answers;

DWORD WINAPI FakeGetActiveScheme(HKEY, GUID** scheme) {
    *scheme = static_cast<GUID*>(LocalAlloc(LPTR, sizeof(GUID)));
    return ERROR_SUCCESS;
}
DWORD Read(int answer, DWORD* value) {
    if (answer < 0)
        return ERROR_FILE_NOT_FOUND;
    *value = static_cast<DWORD>(answer);
    return ERROR_SUCCESS;
}
DWORD WINAPI FakeReadAc(HKEY, const GUID*, const GUID*, const GUID*, DWORD* value) {
    return Read(answers.Ac, value);
}
DWORD WINAPI FakeReadDc(HKEY, const GUID*, const GUID*, const GUID*, DWORD* value) {
    return Read(answers.Dc, value);
}
BOOL WINAPI FakePowerStatus(SYSTEM_POWER_STATUS* status) {
    status->ACLineStatus = answers.AcLine;
    status->BatteryFlag = answers.BatteryFlag;
    return TRUE;
}
BOOLEAN WINAPI FakeGetPwrCapabilities(SYSTEM_POWER_CAPABILITIES* system) {
    *system = {};
    system->SystemS1 = answers.S1;
    system->SystemS2 = answers.S2;
    system->SystemS3 = answers.S3;
    system->SystemS4 = answers.S4;
    system->HiberFilePresent = answers.HiberFile;
    system->spare2[2] = answers.AoAc;
    system->RtcWake = answers.RtcWake;
    return TRUE;
}
LSTATUS WINAPI FakeGetRegValue(HKEY, LPCSTR key, LPCSTR value, DWORD, LPDWORD, PVOID data,
                               LPDWORD) {
    if (answers.HiberFileType < 0 || std::strcmp(value, "HiberFileType") != 0 ||
        std::strcmp(key, "SYSTEM\\CurrentControlSet\\Control\\Power") != 0)
        return ERROR_FILE_NOT_FOUND;
    *static_cast<DWORD*>(data) = static_cast<DWORD>(answers.HiberFileType);
    return ERROR_SUCCESS;
}

constexpr TPowerApi kFakeApi{FakeGetActiveScheme,    FakeReadAc,     FakeReadDc, FakePowerStatus,
                             FakeGetPwrCapabilities, FakeGetRegValue};

TEST(WindowsWakeCheck, EachCheckAndItsVerdict) {
    UserLanguage() = TLanguage::English;
    struct {
        const char* name;
        void (*change)(TAnswers&);
        TWakeVerdict verdict;
        const char* text;
    } cases[] = {
        {"all in order", [](TAnswers&) {}, TWakeVerdict::CanWake,
         "[+] Wake timers: plugged in — enabled (1), on battery — enabled (1); the computer "
         "is now plugged in."},
        {"disabled on mains, on mains", [](TAnswers& a) { a.Ac = 0; }, TWakeVerdict::CannotWake,
         "[-] Wake timers: plugged in — disabled (0)"},
        {"important only on battery, on battery",
         [](TAnswers& a) {
             a.Dc = 2;
             a.AcLine = 0;
         },
         TWakeVerdict::CannotWake,
         "on battery — important only (2); the computer is now on battery."},
        {"important only on battery, on mains", [](TAnswers& a) { a.Dc = 2; },
         TWakeVerdict::CanWake, "On the other power source they will not wake the computer."},
        {"no battery: its setting is moot",
         [](TAnswers& a) {
             a.Dc = 0;
             a.BatteryFlag = 128;
         },
         TWakeVerdict::CanWake, "on battery — no battery"},
        {"the plan cannot be read",
         [](TAnswers& a) {
             a.Ac = -1;
             a.Dc = -1;
         },
         TWakeVerdict::CannotTell, "[?] Wake timers: plugged in — unknown"},
        {"Modern Standby with hibernation",
         [](TAnswers& a) {
             a.AoAc = true;
             a.S3 = false;
         },
         TWakeVerdict::CanWake, "[i] The computer sleeps in Modern Standby"},
        {"Modern Standby, a reduced hibernation file",
         [](TAnswers& a) {
             a.AoAc = true;
             a.S3 = false;
             a.HiberFileType = 1;
         },
         TWakeVerdict::CannotWake, "There is no hibernation: turn it on"},
        {"a reduced hibernation file beside S3", [](TAnswers& a) { a.HiberFileType = 1; },
         TWakeVerdict::CanWake, "powercfg /h /type full"},
        {"hibernation off", [](TAnswers& a) { a.HiberFile = false; }, TWakeVerdict::CanWake,
         "powercfg /hibernate on"},
        {"the clock wakes from S3 only", [](TAnswers& a) { a.RtcWake = PowerSystemSleeping3; },
         TWakeVerdict::CanWake, "[+] The clock wakes the computer from sleep (standby, S3)"},
        {"the clock wakes from S1 only", [](TAnswers& a) { a.RtcWake = PowerSystemSleeping1; },
         TWakeVerdict::CannotWake, "only from a light sleep (RtcWake: S1)"},
        // A machine with S1 or S2 only: that is its standby.
        {"S1 only, no hibernation, the clock wakes from it",
         [](TAnswers& a) {
             a.S1 = true;
             a.S3 = a.S4 = false;
             a.RtcWake = PowerSystemSleeping1;
         },
         TWakeVerdict::CanWake, "[+] Sleep (standby) is available, a light one: S1 (no S3)."},
        {"S1 and S2, no hibernation, the clock wakes from S2",
         [](TAnswers& a) {
             a.S1 = a.S2 = true;
             a.S3 = false;
             a.HiberFile = false;
             a.RtcWake = PowerSystemSleeping2;
         },
         TWakeVerdict::CanWake, "[+] The clock wakes the computer from the light sleep"},
        {"S1 and S2, the clock wakes from S1 only",
         [](TAnswers& a) {
             a.S1 = a.S2 = true;
             a.S3 = a.S4 = false;
             a.RtcWake = PowerSystemSleeping1;
         },
         TWakeVerdict::CannotWake, "only from a light sleep (RtcWake: S1)"},
        {"no standby and no hibernation", [](TAnswers& a) { a.S3 = a.S4 = false; },
         TWakeVerdict::CannotWake, "There is no sleep that a timer could wake"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers = {};
        c.change(answers);
        const TWakeReport report = JudgeWindowsWake(ReadWindowsWakeFacts(kFakeApi));
        const std::string text = FormatWakeReport(report);
        EXPECT_EQ(report.Verdict, c.verdict) << text;
        EXPECT_THAT(text, HasSubstr(c.text));
    }
}

TEST(WindowsWakeCheck, SpeaksTheUsersLanguage) {
    answers = {};
    answers.Ac = 0;
    UserLanguage() = TLanguage::Russian;
    const std::string text = FormatWakeReport(JudgeWindowsWake(ReadWindowsWakeFacts(kFakeApi)));
    EXPECT_THAT(text, HasSubstr("[-] Таймеры пробуждения: от сети — выключены (0)"));
    EXPECT_THAT(text, HasSubstr("\nИтог: нет,"));
    UserLanguage() = TLanguage::English;
}

} // namespace
