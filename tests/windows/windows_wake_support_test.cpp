// The Windows answer to "can the wake timer wake this machine": the same
// for standby and hibernation, agreeing with what SetWaitableTimer itself
// reports for a timer armed with the resume option, and leaving no handle.

#include "platform/kernel/wake_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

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
    EXPECT_EQ(support.Standby, support.Obstacle == TWakeObstacle::None);
    if (unsupported)
        EXPECT_EQ(support.Obstacle, TWakeObstacle::ResumeUnsupported);
    else
        EXPECT_NE(support.Obstacle, TWakeObstacle::ResumeUnsupported);
}

} // namespace
