#pragma once
// The times file "Times.dyx" in the current directory: the wake and sleep
// times of day, one line each.

#include "platform/runtime/datetime.h"

#include <functional>

// Reads both lines (at most 8 characters each), then converts the wake line
// and calls setWakeTime, then converts the sleep line and calls setSleepTime.
// A line is read in the locale's long time format or in TwentyFourHourForm.
// EInOutError for a file step, EConvertError for a line that is not a time.
void ReadTimesFile(const std::function<void(TDateTime)>& setWakeTime,
                   const std::function<void(TDateTime)>& setSleepTime);

// Writes the two times of day (TimeToStr, at most 8 characters; the 24-hour
// clock where the text would not fit) with CR LF.
// The old file is replaced only once the new one is complete.
void WriteTimesFile(TDateTime wakeTime, TDateTime sleepTime);
