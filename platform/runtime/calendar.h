#pragma once
// Calendar arithmetic on TDateTime: the proleptic Gregorian calendar, days
// counted from 30 December 1899.

#include "platform/runtime/datetime.h"

#include <cstdint>

// Like Win32 SYSTEMTIME; DayOfWeek 0 is Sunday.
struct TSystemTime {
    uint16_t Year, Month, DayOfWeek, Day, Hour, Minute, Second, Milliseconds;
};

// Decodes to the nearest millisecond, so 07:45:00 stays 07:45:00.
TSystemTime DateTimeToSystemTime(TDateTime value);
// DayOfWeek is ignored. EConvertError when a field is out of range.
TDateTime SystemTimeToDateTime(const TSystemTime& st);

// EConvertError when the date does not exist (years 1 to 9999).
TDateTime EncodeDate(int year, int month, int day);
// EConvertError unless hour < 24, min < 60, sec < 60, msec < 1000.
TDateTime EncodeTime(int hour, int min, int sec, int msec);

bool IsLeapYear(int year);
// Days in a month (1 to 12) of a year of the proleptic Gregorian calendar.
int DaysInMonth(int year, int month);

// The whole part, truncated toward zero.
TDateTime DateOf(TDateTime value);
// The value minus its whole part.
TDateTime TimeOf(TDateTime value);
