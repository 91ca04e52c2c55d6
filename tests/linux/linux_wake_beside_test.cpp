// The test wake beside a running program: the moment that program has
// published stays published. The file holds the earlier of the two while the
// test's timer is armed and the program's moment again once it is gone.
// (A program of its own: the choice lasts for the whole process.)

#include "platform/kernel/waitable_timer.h"
#include "platform/kernel/wake_facts.h"
#include "tests/support/env_scope.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TFileTime FileTimeOf(int64_t unixSeconds) {
    return 116444736000000000ull + static_cast<TFileTime>(unixSeconds) * 10000000ull;
}

TEST(WakeBeside, TheRunningProgramsMomentStaysPublished) {
    TTempDirectory dir;
    const fs::path runtime = dir.Path() / "runtime";
    fs::create_directories(runtime / "zornik");
    ::chmod((runtime / "zornik").c_str(), 0700);
    const TEnvScope xdg("XDG_RUNTIME_DIR", runtime.c_str());
    const fs::path file = runtime / "zornik/wake";
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string program = std::to_string(now + 3600) + "\n";
    WriteFileBytes(file, program);

    KeepOthersWakeMoment();
    {
        const TWaitableTimer test = CreateWaitableTimer();
        ASSERT_TRUE(SetWaitableTimer(
            test, FileTimeOf(now + 40), 0, [] {}, true));
        EXPECT_EQ(ReadFileBytes(file), std::to_string(now + 40) + "\n");
        // Re-armed after the program's moment: the program's is the earlier.
        ASSERT_TRUE(SetWaitableTimer(
            test, FileTimeOf(now + 7200), 0, [] {}, true));
        EXPECT_EQ(ReadFileBytes(file), program);
        ASSERT_TRUE(SetWaitableTimer(
            test, FileTimeOf(now + 50), 0, [] {}, true));
        EXPECT_EQ(ReadFileBytes(file), std::to_string(now + 50) + "\n");
    }
    // The test's timer is closed: the program's moment is back.
    EXPECT_EQ(ReadFileBytes(file), program);
}

} // namespace
