// The wake moment handed to the wake service: the earliest moment of the
// timers armed to wake the machine, held on the process's own connection,
// gone when none is left, and handed again to a service that comes late or
// starts anew; and the check for the installed hook.

#include "platform/kernel/wait.h"
#include "platform/kernel/waitable_timer.h"
#include "platform/linux/kernel_wake_publish.h"
#include "tests/linux/wake_service_child.h"
#include "tests/support/env_scope.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr TFileTime UnixEpochFileTime = 116444736000000000ull;

TFileTime FileTimeOf(int64_t unixSeconds) {
    return UnixEpochFileTime + static_cast<TFileTime>(unixSeconds) * 10000000ull;
}

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

class WakePublish : public testing::Test {
protected:
    WakePublish() {
#if !ZORNIK_TEST_OVERRIDES
        GTEST_SKIP() << "built without ZORNIK_TEST_OVERRIDES: the program uses the real socket";
#endif
        fs::create_directory(wake_);
        fs::permissions(wake_, fs::perms::owner_all);
        Start();
    }
    ~WakePublish() override {
        Stop();
    }

    // The wake service's loop in a child, on a socket of this test's.
    void Start() {
        fs::remove(socket_);
        service_ = StartWakeServiceChild(socket_, wake_.string());
        ASSERT_GT(service_, 0);
    }
    void Stop() {
        if (service_ <= 0)
            return;
        ::kill(service_, SIGTERM);
        ::waitpid(service_, nullptr, 0);
        service_ = -1;
        fs::remove(socket_);
    }

    // The service's entry for this user once it holds `expected` (nothing:
    // no entry), or what it holds after a generous while.
    std::optional<int64_t> Published(std::optional<int64_t> expected) const {
        const fs::path file = wake_ / std::to_string(::geteuid());
        std::optional<int64_t> found;
        for (int i = 0; i < 1000; ++i) {
            found.reset();
            if (const std::string text = ReadFileBytesIfThere(file); !text.empty())
                found = std::stoll(text);
            if (found == expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return found;
    }

    TTempDirectory dir_;
    fs::path wake_ = dir_.Path() / "zornik-wake";
    std::string socket_ = (dir_.Path() / "wake.socket").string();
    TEnvScope socketVariable_{"ZORNIK_WAKE_SOCKET", socket_.c_str()};
    pid_t service_ = -1;
};

TEST_F(WakePublish, TheEarliestMomentOfTheTimersThatWakeTheMachine) {
    const int64_t now = Now();
    TWaitableTimer first = CreateWaitableTimer();
    TWaitableTimer second = CreateWaitableTimer();
    TWaitableTimer awake = CreateWaitableTimer();

    ASSERT_TRUE(SetWaitableTimer(first, FileTimeOf(now + 7200), 0, {}, true));
    EXPECT_EQ(Published(now + 7200), now + 7200);

    ASSERT_TRUE(SetWaitableTimer(second, FileTimeOf(now + 3600), 0, {}, true));
    EXPECT_EQ(Published(now + 3600), now + 3600);
    // A timer that does not wake the machine is no business of the hook.
    ASSERT_TRUE(SetWaitableTimer(awake, FileTimeOf(now + 600), 0, {}, false));
    EXPECT_EQ(Published(now + 3600), now + 3600);

    ASSERT_TRUE(CancelWaitableTimer(second));
    EXPECT_EQ(Published(now + 7200), now + 7200);
    ASSERT_TRUE(SetWaitableTimer(second, FileTimeOf(now + 9000), 0, {}, true));
    EXPECT_EQ(Published(now + 7200), now + 7200);
    CloseHandle(first);
    EXPECT_EQ(Published(now + 9000), now + 9000);
    // Re-armed not to wake the machine: nothing is left to publish.
    ASSERT_TRUE(SetWaitableTimer(second, FileTimeOf(now + 9000), 0, {}, false));
    EXPECT_EQ(Published(std::nullopt), std::nullopt);

    // The last one going by the end of its owner does the same.
    {
        TWaitableTimer scoped = CreateWaitableTimer();
        ASSERT_TRUE(SetWaitableTimer(scoped, FileTimeOf(now + 600), 0, {}, true));
        EXPECT_EQ(Published(now + 600), now + 600);
    }
    EXPECT_EQ(Published(std::nullopt), std::nullopt);
}

TEST_F(WakePublish, AnExpiredMomentIsWithdrawnAndAPeriodicOneMovesOn) {
    const int64_t now = Now();
    TWaitableTimer once = CreateWaitableTimer();
    ASSERT_TRUE(SetWaitableTimer(
        once, FileTimeOf(now + 3), 0, [] {}, true));
    EXPECT_EQ(Published(now + 3), now + 3);
    EXPECT_NE(WaitForSingleObjectEx(once, 10000, true), TWaitResult::Timeout);
    EXPECT_EQ(Published(std::nullopt), std::nullopt);

    // A daily moment that began an hour ago: the next one is tomorrow's.
    TWaitableTimer daily = CreateWaitableTimer();
    ASSERT_TRUE(SetWaitableTimer(
        daily, FileTimeOf(now - 3600), 86400000, [] {}, true));
    EXPECT_EQ(Published(now - 3600 + 86400), now - 3600 + 86400);
    EXPECT_NE(WaitForSingleObjectEx(daily, 10000, true), TWaitResult::Timeout);
    EXPECT_EQ(Published(now - 3600 + 86400), now - 3600 + 86400);
}

TEST_F(WakePublish, AServiceThatComesLateOrAnewIsHandedTheMomentAgain) {
    const int64_t now = Now();
    Stop();
    EXPECT_FALSE(WakeServiceReachable());
    TWaitableTimer timer = CreateWaitableTimer();
    // No service: the timer is armed all the same.
    ASSERT_TRUE(SetWaitableTimer(timer, FileTimeOf(now + 3600), 0, {}, true));
    Start();
    EXPECT_TRUE(WakeServiceReachable());
    EXPECT_EQ(Published(now + 3600), now + 3600);
    // Restarted, as on an upgrade of the package: it loses every moment.
    Stop();
    EXPECT_EQ(Published(std::nullopt), std::nullopt);
    Start();
    EXPECT_EQ(Published(now + 3600), now + 3600);
    CloseHandle(timer);
    EXPECT_EQ(Published(std::nullopt), std::nullopt);
}

TEST(SleepHookInstalled, OnlyAnExecutableRegularFile) {
    TTempDirectory dir;
    const fs::path file = dir.Path() / "hook";
    EXPECT_FALSE(SleepHookInstalled(file.c_str()));
    WriteFileBytes(file, "#!/bin/sh\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(SleepHookInstalled(file.c_str()));
    fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_TRUE(SleepHookInstalled(file.c_str()));
    fs::create_directory(dir.Path() / "directory");
    EXPECT_FALSE(SleepHookInstalled((dir.Path() / "directory").c_str()));
}

} // namespace
