// The privilege step of the Win32 back end in a process whose token does not
// hold the shutdown privilege at all. A program of its own, because removing
// a privilege from the token cannot be undone.

#include "platform/kernel/power.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

bool RemoveShutdownPrivilegeFromOurToken() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    const bool ok =
        LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr) &&
        GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return ok;
}

// AdjustTokenPrivileges reports success here but enables nothing
// (ERROR_NOT_ALL_ASSIGNED); the privilege step must call that a failure.
TEST(WindowsPowerUnheldTest, PrivilegeNotHeldIsAFailure) {
    auto win32 = MakeSystemPowerBackend();
    ASSERT_TRUE(RemoveShutdownPrivilegeFromOurToken());
    DWORD before = 0, after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &before);
    EXPECT_FALSE(win32->EnableShutdownPrivilege(TPowerAction::Hibernate));
    EXPECT_FALSE(win32->EnableShutdownPrivilege(TPowerAction::Shutdown));
    GetProcessHandleCount(GetCurrentProcess(), &after);
    EXPECT_EQ(after, before);
}

} // namespace
