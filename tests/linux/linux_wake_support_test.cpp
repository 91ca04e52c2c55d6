// Whether the armed wake alarm can wake this machine, as the Linux query
// finds it in a fake sysfs tree, and the once-per-run warning box of the
// window when it cannot.

#include "main_window/main_form.h"
#include "platform/kernel/wake_support.h"
#include "platform/runtime/calendar.h"
#include "tests/support/env_scope.h"
#include "tests/support/form_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

bool MayUseAlarmClock() {
    const int fd = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// A fake /sys, hook path and wake service socket under the test's
// directory, named to the query through its environment variables. The
// service listens from the start, as the package's socket unit does.
class TFakeSystem {
public:
    explicit TFakeSystem(const fs::path& root)
        : root_(root), sysfs_("ZORNIK_SYSFS_ROOT", (root / "sys").c_str()),
          hook_("ZORNIK_SLEEP_HOOK_PATH", (root / "zornik-sleep-hook").c_str()),
          socket_("ZORNIK_WAKE_SOCKET", (root / "wake.socket").c_str()) {
        fs::create_directories(root / "sys");
        listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                      (root / "wake.socket").c_str());
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 8), 0);
    }
    ~TFakeSystem() { StopService(); }
    // No systemd, or the socket unit stopped: nothing listens.
    void StopService() {
        if (listener_ >= 0)
            close(listener_);
        listener_ = -1;
        fs::remove(root_ / "wake.socket");
    }
    void AddFile(const std::string& relative, fs::perms mode = fs::perms::owner_read,
                 const std::string& contents = "") {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        WriteFileBytes(file, contents);
        fs::permissions(file, mode);
    }
    // A clock with a wake alarm that the kernel lets wake the machine.
    void AddWakeClock(const std::string& name = "rtc0") {
        AddFile("sys/class/rtc/" + name + "/wakealarm");
        AddFile("sys/class/rtc/" + name + "/device/power/wakeup", fs::perms::owner_read,
                "enabled\n");
    }
    void InstallHook(fs::perms mode = fs::perms::owner_all) { AddFile("zornik-sleep-hook", mode); }

private:
    fs::path root_;
    TEnvScope sysfs_;
    TEnvScope hook_;
    TEnvScope socket_;
    int listener_ = -1;
};

class LinuxWakeSupportTest : public Form1Test {
protected:
    void SetUp() override {
#if !ZORNIK_TEST_OVERRIDES
        GTEST_SKIP() << "built without ZORNIK_TEST_OVERRIDES: the query looks at the real /sys";
#endif
        Form1Test::SetUp();
    }
    TFakeSystem fake{directory.Path()};
};

void ExpectSupport(const TWakeSupport& found, const TWakeSupport& expected) {
    EXPECT_EQ(found.Standby, expected.Standby);
    EXPECT_EQ(found.Hibernation, expected.Hibernation);
    EXPECT_EQ(found.Obstacle, expected.Obstacle);
}

TEST_F(LinuxWakeSupportTest, QueryFindsTheClockTheHookAndTheWakeService) {
    // With CAP_WAKE_ALARM the kernel's alarm covers standby whatever else.
    const bool cap = MayUseAlarmClock();
    const TWakeSupport noClock{false, false, TWakeObstacle::NoWakeClock};
    const TWakeSupport all{true, true, TWakeObstacle::None};
    const TWakeSupport noHook{cap, false, TWakeObstacle::NoSleepHook};
    const TWakeSupport noService{cap, false, TWakeObstacle::NoWakeService};
    // Files relative to the fake root, read-only, with their contents.
    using TFiles = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        TFiles files;
        bool hook;
        bool service;
        TWakeSupport expected;
    };
    const bool listening = true;
    auto clock = [](const std::string& dir, const char* wakeup) {
        TFiles files{{dir + "/wakealarm", ""}};
        if (wakeup)
            files.emplace_back(dir + "/device/power/wakeup", wakeup);
        return files;
    };
    const TFiles rtc0 = clock("sys/class/rtc/rtc0", "enabled\n");
    TFiles rtc0Off1On = clock("sys/class/rtc/rtc0", "disabled\n");
    for (auto& file : clock("sys/class/rtc/rtc1", "enabled\n"))
        rtc0Off1On.push_back(file);
    const Case cases[] = {
        {"no rtc class at all, hook installed", {}, true, listening, noClock},
        {"an rtc without a wake alarm",
         {{"sys/class/rtc/rtc0/name", ""}},
         true,
         listening,
         noClock},
        {"a wake alarm outside an rtc entry", clock("sys/class/rtc/other", "enabled\n"), true,
         listening, noClock},
        {"rtc0 with a wake alarm and the hook", rtc0, true, listening, all},
        {"only rtc1 has one", clock("sys/class/rtc/rtc1", "enabled\n"), true, listening, all},
        // The kernel masks the alarm of a device not enabled for wake-up.
        {"rtc0's wake-up turned off", clock("sys/class/rtc/rtc0", "disabled\n"), true, listening,
         noClock},
        {"rtc0 without wake-up at all", clock("sys/class/rtc/rtc0", nullptr), true, listening,
         noClock},
        {"rtc0's turned off, rtc1's on", rtc0Off1On, true, listening, all},
        {"a wake alarm, no hook", rtc0, false, listening, noHook},
        // Started from the source tree, or without systemd: the hook is
        // there and nothing takes the moment over for it.
        {"the hook, no wake service", rtc0, true, false, noService},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDirectory root;
        TFakeSystem system(root.Path());
        for (const auto& [file, contents] : c.files)
            system.AddFile(file, fs::perms::owner_read, contents);
        if (c.hook)
            system.InstallHook();
        if (!c.service)
            system.StopService();
        ExpectSupport(QueryWakeSupport(), c.expected);
    }
}

TEST_F(LinuxWakeSupportTest, AHookThatCannotRunOrIsADirectoryIsNotInstalled) {
    fake.AddWakeClock();
    fake.InstallHook(fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(QueryWakeSupport().Hibernation);
    fs::remove(directory.Path() / "zornik-sleep-hook");
    fs::create_directory(directory.Path() / "zornik-sleep-hook");
    EXPECT_FALSE(QueryWakeSupport().Hibernation);
}

// Drops CAP_WAKE_ALARM from this process, then queries: the kernel's alarm is
// out of reach, and only the hook can wake the machine.
void QueryWithoutCapability(bool hook) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        std::_Exit(2);
    data[CAP_WAKE_ALARM / 32].effective &= ~(1u << (CAP_WAKE_ALARM % 32));
    data[CAP_WAKE_ALARM / 32].permitted &= ~(1u << (CAP_WAKE_ALARM % 32));
    if (syscall(SYS_capset, &header, data) != 0)
        std::_Exit(3);
    const TWakeSupport found = QueryWakeSupport();
    const bool expected =
        hook ? found.Standby && found.Hibernation && found.Obstacle == TWakeObstacle::None
             : !found.Standby && !found.Hibernation && found.Obstacle == TWakeObstacle::NoSleepHook;
    std::_Exit(expected ? 0 : 4);
}

TEST_F(LinuxWakeSupportTest, WithoutTheCapabilityTheHookAloneWakesTheMachine) {
    fake.AddWakeClock();
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(QueryWithoutCapability(false), testing::ExitedWithCode(0), "");
    fake.InstallHook();
    EXPECT_EXIT(QueryWithoutCapability(true), testing::ExitedWithCode(0), "");
}

// ---- the window's warning ----

TDateTime Today() {
    return EncodeDate(2030, 3, 15);
}

class WakeWarningTest : public LinuxWakeSupportTest {
protected:
    TForm1& StartAtSix() {
        clock = Today() + EncodeTime(6, 0, 0, 0);
        return Start(); // the wake time 07:45 is ahead
    }
    // The box waits until the switch has stayed ticked past the double-click time.
    void PastDoubleClickTime() {
        Loop().RunFor(static_cast<int>(Desktop().DoubleClickTime()) + 200);
    }
};

TEST_F(WakeWarningTest, NoWakeClockWarnsOncePerRunAndTheAlarmStaysArmed) {
    TForm1& f = StartAtSix();
    f.CheckBox1->UserClick();
    EXPECT_THAT(Desktop().WarningBoxes(), IsEmpty()); // not before the double-click time

    PastDoubleClickTime();
    ASSERT_EQ(Desktop().WarningBoxes().size(), 1u);
    const auto box = Desktop().WarningBoxes()[0];
    EXPECT_EQ(box.Caption, "Зорник");
    EXPECT_THAT(box.Text, HasSubstr("ни из сна, ни из гибернации"));
    EXPECT_THAT(box.Text, HasSubstr("нет часов, которые могут его разбудить"));
    EXPECT_TRUE(f.CheckBox1->Checked());
    EXPECT_TRUE(f.pwrAPMScheduler1->Enabled());
    EXPECT_THAT(f.CheckBox1->Hint(), HasSubstr("Компьютер проснется в "));
    EXPECT_THAT(Desktop().ErrorBoxes(), IsEmpty());

    // Cleared and ticked again, and the sleep switch ticked: no second box.
    f.CheckBox1->UserClick();
    f.CheckBox1->UserClick();
    f.CheckBox2->UserClick();
    PastDoubleClickTime();
    EXPECT_TRUE(f.CheckBox1->Checked());
    EXPECT_EQ(Desktop().WarningBoxes().size(), 1u);
}

// A double click toggles the switch twice, as on Windows: it ends clear, and
// no box took the second press or comes afterwards.
TEST_F(WakeWarningTest, DoubleClickLeavesTheSwitchClearWithoutABox) {
    TForm1& f = StartAtSix();
    f.CheckBox1->UserClick();
    f.CheckBox1->UserClick();
    PastDoubleClickTime();
    EXPECT_FALSE(f.CheckBox1->Checked());
    EXPECT_FALSE(f.pwrAPMScheduler1->Enabled());
    EXPECT_THAT(Desktop().WarningBoxes(), IsEmpty());
    // The next tick that stays warns as usual.
    f.CheckBox1->UserClick();
    PastDoubleClickTime();
    EXPECT_EQ(Desktop().WarningBoxes().size(), 1u);
}

// The second press of a double click held past the double-click time: the
// box waits for its release, which clears the switch, so none comes. A
// button held elsewhere only puts the box off until it is let go.
TEST_F(WakeWarningTest, ABoxWaitsUntilNoMouseButtonIsDown) {
    TForm1& f = StartAtSix();
    f.CheckBox1->UserClick();
    Desktop().SetMouseButtonDown(true);
    PastDoubleClickTime();
    PastDoubleClickTime();
    EXPECT_THAT(Desktop().WarningBoxes(), IsEmpty());
    Desktop().SetMouseButtonDown(false);
    f.CheckBox1->UserClick(); // the release ends the second click
    PastDoubleClickTime();
    EXPECT_FALSE(f.CheckBox1->Checked());
    EXPECT_THAT(Desktop().WarningBoxes(), IsEmpty());

    f.CheckBox1->UserClick();
    Desktop().SetMouseButtonDown(true);
    PastDoubleClickTime();
    EXPECT_THAT(Desktop().WarningBoxes(), IsEmpty());
    Desktop().SetMouseButtonDown(false);
    PastDoubleClickTime();
    EXPECT_TRUE(f.CheckBox1->Checked());
    EXPECT_EQ(Desktop().WarningBoxes().size(), 1u);
}

TEST_F(WakeWarningTest, NoBoxWhenTheMachineCanBeWokenOrNothingIsArmed) {
    TForm1& f = StartAtSix();
    // A wake moment already past: the switch ends clear, nothing is promised.
    f.DateTimePicker1->UserEdit(EncodeTime(5, 0, 0, 0));
    f.CheckBox1->UserClick();
    EXPECT_FALSE(f.CheckBox1->Checked());
    EXPECT_THAT(Desktop().WarningBoxes(), IsEmpty());

    fake.AddWakeClock();
    fake.InstallHook();
    f.DateTimePicker1->UserEdit(EncodeTime(7, 45, 0, 0));
    f.CheckBox1->UserClick();
    PastDoubleClickTime();
    EXPECT_TRUE(f.CheckBox1->Checked());
    EXPECT_THAT(Desktop().WarningBoxes(), IsEmpty());
}

// Started from the source tree, or on a system without systemd: the hook is
// there and no wake service takes the moment over. The box says so, and
// what to do; the alarm stays armed.
TEST_F(WakeWarningTest, NoWakeServiceIsSaid) {
    fake.AddWakeClock();
    fake.InstallHook();
    fake.StopService();
    TForm1& f = StartAtSix();
    f.CheckBox1->UserClick();
    PastDoubleClickTime();
    ASSERT_EQ(Desktop().WarningBoxes().size(), 1u);
    const std::string text = Desktop().WarningBoxes()[0].Text;
    EXPECT_THAT(text, HasSubstr("Служба пробуждения пакета zornik не отвечает"));
    EXPECT_THAT(text, HasSubstr("не запускает его службы"));
    EXPECT_TRUE(f.CheckBox1->Checked());
    EXPECT_TRUE(f.pwrAPMScheduler1->Enabled());
}

TEST_F(WakeWarningTest, HibernationAloneNamedWhenStandbyCanBeWoken) {
    if (!MayUseAlarmClock())
        GTEST_SKIP() << "this process may not use CLOCK_REALTIME_ALARM (needs CAP_WAKE_ALARM)";
    fake.AddWakeClock();
    TForm1& f = StartAtSix();
    f.CheckBox1->UserClick();
    PastDoubleClickTime();
    ASSERT_EQ(Desktop().WarningBoxes().size(), 1u);
    const std::string text = Desktop().WarningBoxes()[0].Text;
    EXPECT_THAT(text, HasSubstr("не проснётся в назначенное время из гибернации"));
    EXPECT_THAT(text, HasSubstr("установите пакет zornik"));
}

} // namespace
