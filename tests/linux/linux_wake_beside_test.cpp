// The test wake beside a running program: the moment that program has
// published stays published. The file holds the earlier of the two while the
// test's timer is armed and the program's moment again once it is gone.
// And Ctrl+C during `--test-wake`: the test ends at once, its alarm
// withdrawn, the program's moment back.
// (A program of its own: the choice lasts for the whole process.)

#include "check_wake/wake_command.h"
#include "platform/kernel/waitable_timer.h"
#include "platform/kernel/wake_facts.h"
#include "platform/runtime/language.h"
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

// The running program's runtime directory and the moment it has published:
// one for the whole process, as the choice to keep that moment is.
struct TRunningProgram {
    TTempDirectory dir;
    fs::path runtime = dir.Path() / "runtime";
    fs::path file = runtime / "zornik/wake";
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::string program = std::to_string(now + 3600) + "\n";
    TRunningProgram() {
        fs::create_directories(runtime / "zornik");
        ::chmod((runtime / "zornik").c_str(), 0700);
        WriteFileBytes(file, program);
    }
};

const TRunningProgram& RunningProgram() {
    static const TRunningProgram* running = new TRunningProgram;
    return *running;
}

TEST(WakeBeside, TheRunningProgramsMomentStaysPublished) {
    const auto& [dir, runtime, file, now, program] = RunningProgram();
    const TEnvScope xdg("XDG_RUNTIME_DIR", runtime.c_str());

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

TEST(WakeBeside, CtrlCEndsTheTestWakeWithItsAlarmWithdrawn) {
    const auto& [dir, runtime, file, now, program] = RunningProgram();
    const TEnvScope xdg("XDG_RUNTIME_DIR", runtime.c_str());
    ASSERT_EQ(ReadFileBytes(file), program);
    UserLanguage() = TLanguage::English;

    // No power request is made: the interrupt comes while the test says
    // what it is about to do, and this process's power back end refuses all.
    std::string said, published;
    const TWakeCommandResult result = RunTestWake(40, [&](const std::string& text) {
        said = text;
        published = ReadFileBytes(file);
        InterruptWakeTest();
    });
    EXPECT_EQ(result.Status, kInterruptedStatus) << result.Text;
    EXPECT_EQ(result.Text, "Test interrupted; its alarm is withdrawn.\n");
    EXPECT_NE(said.find("(in 40 s)"), std::string::npos) << said;
    EXPECT_NE(published, program) << "the test's own moment was never handed over";
    EXPECT_EQ(ReadFileBytes(file), program);
}

} // namespace
