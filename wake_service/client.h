#pragma once
// A program's side of the wake service: a connection of its own that hands
// over one wake moment, and the questions --check-wake and --test-wake ask.
// Nothing here waits on the service for long: connecting and sending never
// block, and an answer is waited for a bounded time.

#include <cstdint>
#include <optional>
#include <string>

// A connection to the service, or -1 (no service: source tree, no systemd,
// or the package not installed). Closing it withdraws its moment.
int ConnectWakeService(const std::string& socketPath);

// Hands `moment` (UTC seconds; 0 withdraws) over on `fd`. False when the
// connection is gone or the service does not take it now: the caller
// connects again.
bool HandWakeMoment(int fd, int64_t moment);

// True while the service still holds `fd`'s other end.
bool WakeConnectionAlive(int fd);

// Whether the service takes a connection now.
bool WakeServiceAnswers(const std::string& socketPath);

// What the last sleep did for this user, as key=value lines (when, kind,
// clock, result: armed|other|kept|none|failed, moment, reason): "" when the
// hook has left no record; nothing when the service cannot be asked.
std::optional<std::string> AskLastSleep(const std::string& socketPath, int timeoutMs = 2000);
