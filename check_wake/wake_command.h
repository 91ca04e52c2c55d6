#pragma once
// The two commands that answer "will it wake me?" without the window:
// `zornik --check-wake` reports what stands in the way of a wake-up, and
// `zornik --test-wake [SECONDS]` arms one, puts the machine into the sleep
// the program itself uses and says what woke it. Without options the
// program shows its window; `--help` prints the usage.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Exit statuses besides the verdicts 0, 1 and 2: a command line that is
// not understood (as sysexits' EX_USAGE), and a test ended by Ctrl+C.
constexpr int kUsageStatus = 64;
constexpr int kInterruptedStatus = 130;

struct TWakeCommand {
    enum TKind { None, Help, Check, Test, Invalid } Kind = None;
    int Seconds = 90; // --test-wake
    // Invalid: what was wrong, in the user's language.
    std::string Problem;
};

// The test wake's bounds, in seconds.
constexpr int kTestWakeMin = 30;
constexpr int kTestWakeMax = 86400;

// The program's arguments: none, or exactly one of --help, --check-wake,
// --test-wake, --test-wake SECONDS, --test-wake=SECONDS. Anything else is
// Invalid.
TWakeCommand ParseWakeCommand(int argc, const char* const* argv);

// The command's text in the user's language, and its exit status.
struct TWakeCommandResult {
    int Status = 2;
    std::string Text;
};

// --help: the usage, status 0.
TWakeCommandResult WakeCommandHelp();
// An Invalid command: its problem and the usage, status 64.
TWakeCommandResult InvalidWakeCommand(const TWakeCommand& command);

// --check-wake: asks the system, arms and changes nothing.
TWakeCommandResult RunCheckWake();

// --test-wake: arms a wake-up `seconds` ahead through the wake switch's own
// path, puts the machine into the sleep the program uses (hibernation where
// it can hibernate, else standby), tells `say` so before it sleeps, and says
// after the resume what happened: 0 woke by the alarm; 1 did not wake by it;
// 2 no answer (it did not sleep, or something else woke it first); 130
// interrupted, the alarm withdrawn.
TWakeCommandResult RunTestWake(int seconds, const std::function<void(const std::string&)>& say);

// Any command but None: its text and status; `say` as for RunTestWake.
TWakeCommandResult RunWakeCommand(const TWakeCommand& command,
                                  const std::function<void(const std::string&)>& say);

// Ctrl+C and the like during a test: ends it at once. Safe in a signal
// handler; the test withdraws its alarm before it returns.
void InterruptWakeTest();

// What --test-wake saw; its verdict as text.
struct TWakeTestFacts {
    // The test's own alarm, and when the sleep was asked for (UTC seconds).
    int64_t Moment = 0;
    int64_t Requested = 0;
    bool Hibernate = false; // the sleep tested
    bool Taken = false;     // the request was made and taken
    std::string Error;      // the system's words where it was not
    int64_t AsleepMs = 0;   // measured; 0: it did not sleep
    bool Interrupted = false;
    // Linux: a system with the sleep hook, and what it recorded of the last
    // sleep (as plain data, wherever it comes from).
    bool HookKnown = false;
    std::optional<std::map<std::string, std::string>> LastSleep;
};
TWakeCommandResult JudgeWakeTest(const TWakeTestFacts& facts);
