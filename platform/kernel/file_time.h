#pragma once
// Conversions between calendar fields and file times.

#include "platform/kernel/waitable_timer.h"
#include "platform/runtime/calendar.h"

// SystemTimeToFileTime: the fields (DayOfWeek ignored) as a count of
// 100-nanosecond intervals since 1 January 1601. False for fields out of
// range or a moment before 1601.
bool SystemTimeToFileTime(const TSystemTime& st, TFileTime& ft);

// TzSpecificLocalTimeToSystemTime for the current time zone: converts a local
// moment to UTC with the offset, daylight saving included, in force at that
// moment itself. False when the moment cannot be converted.
bool TzSpecificLocalTimeToSystemTime(const TSystemTime& local, TSystemTime& utc);
