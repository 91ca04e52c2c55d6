#pragma once
// A clock that can wake the machine, as the hook uses it: the real-time
// clock (TRtc), or a stand-in for tests.

#include <cstdint>
#include <optional>
#include <string>

class TWakeClock {
public:
    virtual ~TWakeClock() = default;

    virtual const std::string& Name() const = 0;
    // The alarm set (0: none), or nothing when it cannot be read (logged).
    virtual std::optional<int64_t> WakeAlarm() const = 0;
    // Sets the alarm, in the clock's own seconds; 0 clears it. 0 when done,
    // else the error number of the refusal (logged).
    virtual int SetWakeAlarm(int64_t moment) const = 0;
    // The clock's own reading, or nothing when it has none to give.
    virtual std::optional<int64_t> SinceEpoch() const = 0;
};
