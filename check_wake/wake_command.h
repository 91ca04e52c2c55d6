#pragma once
// The two commands that answer "will it wake me?" without the window:
// `zornik --check-wake` reports what stands in the way of a wake-up, and
// `zornik --test-wake [SECONDS]` arms one, puts the machine to standby and
// says what woke it. Without either option the program starts as always.

#include "platform/kernel/wake_facts.h"

#include <cstdint>
#include <optional>
#include <string>

struct TWakeCommand {
    enum TKind { None, Check, Test, Invalid } Kind = None;
    int Seconds = 90; // --test-wake
};

// The options among the program's arguments. A wrong --test-wake argument
// (not a number, below 30) is Invalid.
TWakeCommand ParseWakeCommand(int argc, const char* const* argv);

// The command's text in the user's language, and its exit status.
struct TWakeCommandResult {
    int Status = 2;
    std::string Text;
};

// --check-wake: asks the system, arms and changes nothing.
TWakeCommandResult RunCheckWake();
// --test-wake: arms a wake-up `seconds` ahead through the wake switch's own
// path, asks for standby and says, after the resume, what happened: 0 woke
// by its alarm, 1 woke otherwise, 2 did not sleep.
TWakeCommandResult RunTestWake(int seconds);
// The text for an Invalid command, status 2.
TWakeCommandResult InvalidWakeCommand();

// What --test-wake saw, and its verdict as text. `lastSleep` is the sleep
// hook's record after the resume (Linux); `requested` and `resumed` are UTC
// seconds; `slept` false when the request was refused with `error`.
struct TWakeTestFacts {
    int64_t Moment = 0;
    int64_t Requested = 0;
    int64_t Resumed = 0;
    bool Slept = false;
    std::string Error;
    bool HookKnown = false; // a system with the sleep hook
    std::optional<std::map<std::string, std::string>> LastSleep;
};
TWakeCommandResult JudgeWakeTest(const TWakeTestFacts& facts);

// "2026-12-17T22:10:05Z" as UTC seconds; nothing for anything else.
std::optional<int64_t> ParseUtcStamp(const std::string& text);
