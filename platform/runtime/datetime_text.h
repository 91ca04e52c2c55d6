#pragma once
// Conversions between TDateTime and text under FormatSettings().

#include "platform/runtime/datetime.h"
#include "platform/runtime/formats.h"

#include <string>

// The time of day in the long time format ("7:45:00", "07:45:00",
// "7:45:00 PM", "PM 7:45:00").
std::string TimeToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);
// The same without the seconds ("7:45", "7:45 PM", "PM 7:45").
std::string HourMinuteToStr(TDateTime value, const TFormatSettings& settings);

// Reads a time of day (date part 0): blanks before each part, an optional
// marker (the locale's or "AM"/"PM", any letter case, the longest that
// matches) before the hours or after the number, hours, optionally separator
// and minutes, separator and seconds, decimal separator and milliseconds (a
// separator with no number after it is none), trailing blanks.
// EConvertError "'<text>' is not a valid time" otherwise.
TDateTime StrToTime(const std::string& text);
TDateTime StrToTime(const std::string& text, const TFormatSettings& settings);

// The date in the short date format ("15.12.2026").
std::string DateToStr(TDateTime value);

// The short date format as a display pattern that the date controls of both
// window toolkits read alike: d, dd, M, MM, yy, yyyy, and every other
// character quoted ('.'), the date separator in place of '/'.
std::string ShortDateDisplayPattern(const TFormatSettings& settings);

// Formats with a small pattern language: h hh n nn s ss z zzz (hours,
// minutes, seconds, milliseconds), d dd m mm yy yyyy (date), text in quotes
// and other characters literal.
std::string FormatDateTime(const std::string& format, TDateTime value);
