// The Win32 power back end, limited to what cannot power anything off: the
// platform family, the shutdown privilege in our own token and the sleep
// states the system reports. Its SetSystemPowerState and ExitWindowsEx are
// never called here.

#include "platform/kernel/power.h"
#include "platform/kernel/recording_power.h"
#include "scheduler/pwrAPMUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>

namespace {

// Whether SeShutdownPrivilege is enabled in this process's token now.
bool ShutdownPrivilegeEnabled() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    PRIVILEGE_SET set{};
    set.PrivilegeCount = 1;
    set.Control = PRIVILEGE_SET_ALL_NECESSARY;
    BOOL enabled = FALSE;
    const bool ok = LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &set.Privilege[0].Luid) &&
                    PrivilegeCheck(token, &set, &enabled);
    CloseHandle(token);
    return ok && enabled;
}

DWORD OpenHandles() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

TEST(WindowsPowerTest, ReportsTheNtFamily) {
    auto win32 = MakeSystemPowerBackend();
    EXPECT_TRUE(win32->IsNtFamily());
    TPowerBackendScope scope(*win32);
    EXPECT_TRUE(IsNtFamily());
}

TEST(WindowsPowerTest, EnablesTheShutdownPrivilegeAndKeepsItEnabled) {
    auto win32 = MakeSystemPowerBackend();
    ASSERT_TRUE(win32->EnableShutdownPrivilege(TPowerAction::Hibernate));
    EXPECT_TRUE(ShutdownPrivilegeEnabled());
    // Enabling it again is harmless and succeeds again.
    EXPECT_TRUE(win32->EnableShutdownPrivilege(TPowerAction::LogOff));
    EXPECT_TRUE(ShutdownPrivilegeEnabled());
}

TEST(WindowsPowerTest, PrivilegeStepClosesWhatItOpened) {
    auto win32 = MakeSystemPowerBackend();
    win32->EnableShutdownPrivilege(TPowerAction::PowerOff);
    const DWORD before = OpenHandles();
    for (int i = 0; i < 50; ++i)
        win32->EnableShutdownPrivilege(TPowerAction::PowerOff);
    EXPECT_EQ(OpenHandles(), before);
}

// The back end's sleep states are the system's own GetPwrCapabilities, and
// decide the hibernate button's sleep. Nothing here sleeps.
TEST(WindowsPowerTest, PwrCapabilitiesAreTheSystemsAndChooseTheSleep) {
    HMODULE powrprof = LoadLibraryA("powrprof.dll");
    ASSERT_NE(powrprof, nullptr);
    auto get = reinterpret_cast<BOOLEAN(WINAPI*)(SYSTEM_POWER_CAPABILITIES*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(powrprof, "GetPwrCapabilities")));
    ASSERT_NE(get, nullptr);
    SYSTEM_POWER_CAPABILITIES system{};
    const bool known = get(&system) != 0;

    auto win32 = MakeSystemPowerBackend();
    TPwrCapabilities capabilities;
    ASSERT_EQ(win32->GetPwrCapabilities(capabilities), known);
    if (known) {
        EXPECT_EQ(capabilities.SystemS4, system.SystemS4 != 0);
        EXPECT_EQ(capabilities.HiberFilePresent, system.HiberFilePresent != 0);
        EXPECT_EQ(capabilities.AoAc, system.spare2[2] != 0);
        EXPECT_EQ(capabilities.SystemS3, system.SystemS3 != 0);
        EXPECT_EQ(capabilities.HiberFileType, system.spare3[0]);
    }
    TPowerBackendScope scope(*win32);
    EXPECT_EQ(HibernationAvailable(),
              !known ||
                  (system.SystemS4 != 0 && system.HiberFilePresent != 0 && system.spare3[0] != 1));
    std::printf("GetPwrCapabilities: %s, S3 %d, S4 %d, hibernation file %d (type %d), AoAc %d\n",
                known ? "answered" : "failed", system.SystemS3, system.SystemS4,
                system.HiberFilePresent, system.spare3[0], system.spare2[2]);
    FreeLibrary(powrprof);
}

} // namespace
