// The wake moment published for the sleep hook: the earliest moment of the
// timers armed to wake the machine, in $XDG_RUNTIME_DIR/zornik/wake, gone when
// none is left; and the check for the installed hook.

#include "platform/kernel/wait.h"
#include "platform/kernel/waitable_timer.h"
#include "platform/linux/kernel_wake_publish.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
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
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            previous_ = old;
        fs::create_directory(runtime_);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    ~WakePublish() override {
        if (previous_)
            setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    // The published moment, or nothing when there is no file.
    std::optional<int64_t> Published() const {
        const fs::path file = runtime_ / "zornik/wake";
        if (!fs::is_regular_file(file))
            return std::nullopt;
        const std::string text = ReadFileBytes(file);
        EXPECT_EQ(text.back(), '\n') << text;
        return std::stoll(text);
    }

    TTempDirectory dir_;
    fs::path runtime_ = dir_.Path() / "runtime";
    std::optional<std::string> previous_;
};

TEST_F(WakePublish, TheEarliestMomentOfTheTimersThatWakeTheMachine) {
    const int64_t now = Now();
    TWaitableTimer first = CreateWaitableTimer();
    TWaitableTimer second = CreateWaitableTimer();
    TWaitableTimer awake = CreateWaitableTimer();

    ASSERT_TRUE(SetWaitableTimer(first, FileTimeOf(now + 7200), 0, {}, true));
    EXPECT_EQ(Published(), now + 7200);
    // Only its user may look into the directory.
    EXPECT_EQ(fs::status(runtime_ / "zornik").permissions(), fs::perms::owner_all);

    ASSERT_TRUE(SetWaitableTimer(second, FileTimeOf(now + 3600), 0, {}, true));
    EXPECT_EQ(Published(), now + 3600);
    // A timer that does not wake the machine is no business of the hook.
    ASSERT_TRUE(SetWaitableTimer(awake, FileTimeOf(now + 600), 0, {}, false));
    EXPECT_EQ(Published(), now + 3600);

    ASSERT_TRUE(CancelWaitableTimer(second));
    EXPECT_EQ(Published(), now + 7200);
    ASSERT_TRUE(SetWaitableTimer(second, FileTimeOf(now + 9000), 0, {}, true));
    EXPECT_EQ(Published(), now + 7200);
    CloseHandle(first);
    EXPECT_EQ(Published(), now + 9000);
    // Re-armed not to wake the machine: nothing is left to publish.
    ASSERT_TRUE(SetWaitableTimer(second, FileTimeOf(now + 9000), 0, {}, false));
    EXPECT_EQ(Published(), std::nullopt);

    // The last one going by the end of its owner does the same.
    {
        TWaitableTimer scoped = CreateWaitableTimer();
        ASSERT_TRUE(SetWaitableTimer(scoped, FileTimeOf(now + 600), 0, {}, true));
        EXPECT_EQ(Published(), now + 600);
    }
    EXPECT_EQ(Published(), std::nullopt);
    // Every write went through a temporary file that is gone.
    EXPECT_TRUE(fs::is_empty(runtime_ / "zornik"));
}

TEST_F(WakePublish, AnExpiredMomentIsWithdrawnAndAPeriodicOneMovesOn) {
    const int64_t now = Now();
    TWaitableTimer once = CreateWaitableTimer();
    ASSERT_TRUE(SetWaitableTimer(
        once, FileTimeOf(now + 1), 0, [] {}, true));
    EXPECT_EQ(Published(), now + 1);
    EXPECT_NE(WaitForSingleObjectEx(once, 10000, true), TWaitResult::Timeout);
    EXPECT_EQ(Published(), std::nullopt);

    // A daily moment that began an hour ago: the next one is tomorrow's.
    TWaitableTimer daily = CreateWaitableTimer();
    ASSERT_TRUE(SetWaitableTimer(
        daily, FileTimeOf(now - 3600), 86400000, [] {}, true));
    EXPECT_EQ(Published(), now - 3600 + 86400);
    EXPECT_NE(WaitForSingleObjectEx(daily, 10000, true), TWaitResult::Timeout);
    EXPECT_EQ(Published(), now - 3600 + 86400);
}

TEST_F(WakePublish, NothingWithoutARuntimeDirectory) {
    unsetenv("XDG_RUNTIME_DIR");
    TWaitableTimer timer = CreateWaitableTimer();
    EXPECT_TRUE(SetWaitableTimer(timer, FileTimeOf(Now() + 3600), 0, {}, true));
    EXPECT_TRUE(fs::is_empty(runtime_));
    // A relative one is no runtime directory either.
    setenv("XDG_RUNTIME_DIR", "runtime", 1);
    EXPECT_TRUE(SetWaitableTimer(timer, FileTimeOf(Now() + 3600), 0, {}, true));
    EXPECT_TRUE(fs::is_empty(runtime_));
}

// Another user who can write in the directory could replace the moment:
// only a directory of this user, not a link, is written, its mode mended.
TEST_F(WakePublish, AnExistingDirectoryMustBeTheUsersOwnAndPrivate) {
    const bool asRoot = geteuid() == 0;
    const fs::path dir = runtime_ / "zornik";
    const fs::path elsewhere = dir_.Path() / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool published;
    };
    const Case cases[] = {
        {"open to everyone, but the user's: mended",
         [&] {
             fs::create_directory(dir);
             fs::permissions(dir, fs::perms::all);
         },
         true},
        {"a link to a directory of the user's",
         [&] {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, dir);
         },
         false},
        {"a regular file", [&] { WriteFileBytes(dir, ""); }, false},
        {"another user's",
         [&] {
             fs::create_directory(dir);
             fs::permissions(dir, fs::perms::owner_all);
             ASSERT_EQ(::chown(dir.c_str(), 4242, 4242), 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "another user's" && !asRoot)
            continue;
        fs::remove_all(dir);
        fs::remove_all(elsewhere);
        c.make();
        TWaitableTimer timer = CreateWaitableTimer();
        ASSERT_TRUE(SetWaitableTimer(timer, FileTimeOf(Now() + 3600), 0, {}, true));
        EXPECT_EQ(Published().has_value(), c.published);
        if (c.published) {
            EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);
        }
        EXPECT_FALSE(fs::exists(elsewhere / "wake"));
        CloseHandle(timer);
    }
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
