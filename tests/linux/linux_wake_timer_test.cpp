// Linux specifics of the wake timer: the UTC offset of the moment itself
// (daylight saving), the alarm clock under the armed wake alarm, and a
// process without CAP_WAKE_ALARM.

#include "platform/kernel/file_time.h"
#include "platform/kernel/wait.h"
#include "platform/kernel/waitable_timer.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/clock.h"
#include "scheduler/pwrAPM.h"
#include "tests/support/form_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <string>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>

namespace {

// Central European time with its summer time, whatever the machine's zone.
class ZoneScope {
public:
    explicit ZoneScope(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            previous_ = old, hadPrevious_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadPrevious_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

TFileTime Utc(int y, int m, int d, int h, int n) {
    TFileTime ft = 0;
    EXPECT_TRUE(SystemTimeToFileTime({static_cast<uint16_t>(y), static_cast<uint16_t>(m), 0,
                                      static_cast<uint16_t>(d), static_cast<uint16_t>(h),
                                      static_cast<uint16_t>(n), 0, 0},
                                     ft));
    return ft;
}

TEST(LinuxWakeTimer, DueTimeUsesTheOffsetInForceAtTheMoment) {
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        TDateTime local;
        TFileTime utc;
    };
    const Case cases[] = {
        // Winter: UTC+1; summer: UTC+2, whichever is in force today.
        {EncodeDate(2027, 1, 15) + EncodeTime(7, 45, 0, 0), Utc(2027, 1, 15, 6, 45)},
        {EncodeDate(2027, 7, 15) + EncodeTime(7, 45, 0, 0), Utc(2027, 7, 15, 5, 45)},
        // The night summer time ends: 03:30 comes after the change.
        {EncodeDate(2027, 10, 31) + EncodeTime(3, 30, 0, 0), Utc(2027, 10, 31, 2, 30)},
        // Before 1601 in UTC: long past.
        {SystemTimeToDateTime({1601, 1, 0, 1, 0, 30, 0, 0}), 0},
        {SystemTimeToDateTime({1601, 1, 0, 1, 12, 0, 0, 0}), Utc(1601, 1, 1, 11, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(TWaitTimerThread::DateTimeToUTCFileTime(c.local), c.utc);
    }
}

// The timerfds of this process on CLOCK_REALTIME_ALARM (clock id 8) that are
// armed, as /proc/self/fdinfo shows them.
int ArmedAlarmClockTimers() {
    namespace fs = std::filesystem;
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored).string() != "anon_inode:[timerfd]")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string line;
        bool alarmClock = false, armed = false;
        while (std::getline(info, line)) {
            alarmClock |= line == "clockid: 8";
            if (line.rfind("it_value:", 0) == 0)
                armed = line.find("(0, 0)") == std::string::npos;
        }
        count += alarmClock && armed;
    }
    return count;
}

class LinuxWakeAlarmClockTest : public Form1Test {};

// Ticking the wake switch for tomorrow arms a timer on the clock that wakes
// the machine, whenever this process may use it.
TEST_F(LinuxWakeAlarmClockTest, TheArmedWakeAlarmIsOnTheAlarmClock) {
    const int probe = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
    if (probe < 0)
        GTEST_SKIP() << "this process may not use CLOCK_REALTIME_ALARM (needs CAP_WAKE_ALARM)";
    close(probe);
    clock = SystemNow();
    TForm1& f = Start();
    EXPECT_EQ(ArmedAlarmClockTimers(), 0);
    f.DateTimePicker2->UserEdit(SystemNow() + 1);
    f.CheckBox1->UserClick();
    ASSERT_TRUE(f.CheckBox1->Checked());
    // The worker arms it on its own thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ArmedAlarmClockTimers() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ArmedAlarmClockTimers(), 1);
    // Cleared: the worker that held it is replaced by one that arms nothing.
    f.CheckBox1->UserClick();
    const auto deadline2 = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ArmedAlarmClockTimers() != 0 && std::chrono::steady_clock::now() < deadline2)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ArmedAlarmClockTimers(), 0);
}

bool DropWakeAlarmCapability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_WAKE_ALARM / 32].effective &= ~(1u << (CAP_WAKE_ALARM % 32));
    data[CAP_WAKE_ALARM / 32].permitted &= ~(1u << (CAP_WAKE_ALARM % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

// In a child process: without the capability the wake-up timer still fires,
// and one line says that only the sleep hook will wake the machine.
void ArmWithoutCapability() {
    if (!DropWakeAlarmCapability())
        std::_Exit(2);
    int runs = 0;
    for (int i = 0; i < 2; ++i) {
        TWaitableTimer timer = CreateWaitableTimer();
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const TFileTime due =
            116444736000000000ull +
            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100 + 50 * 10000;
        if (!SetWaitableTimer(
                timer, due, 0, [&] { ++runs; }, true))
            std::_Exit(3);
        TEvent never = CreateEvent(true, false);
        if (WaitForSingleObjectEx(never, 5000, true) != TWaitResult::IoCompletion)
            std::_Exit(4);
    }
    std::_Exit(runs == 2 ? 0 : 5);
}

TEST(LinuxWakeTimerDeathTest, WithoutCapWakeAlarmTheTimerRunsAndOneNoteIsWritten) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(ArmWithoutCapability(), testing::ExitedWithCode(0),
                "^note: [^\n]*CAP_WAKE_ALARM[^\n]*only by the sleep hook[^\n]*\n$");
}

} // namespace
