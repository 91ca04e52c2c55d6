#pragma once
// The user's regional formats for times and dates, as TimeToStr, StrToTime
// and DateToStr use them.

#include <string>

struct TFormatSettings {
    // The long time format: "h" or "hh", separator, "mm", separator, "ss",
    // and the AM/PM marker before or after on a 12-hour clock.
    bool HourLeadingZero;
    std::string TimeSeparator;
    bool TwelveHour;
    bool MarkerFirst;
    std::string TimeAMString, TimePMString;
    // The short date pattern: d, dd, M, MM, yy, yyyy; '/' stands for
    // DateSeparator, other characters are literal ("dd.MM.yyyy").
    std::string ShortDateFormat;
    char DateSeparator;
    char DecimalSeparator;
};

// The form the program falls back to where a locale's time format cannot be
// expressed by the fields above, or where a time text would not fit the times
// file: 24-hour "hh:mm:ss" (two-digit hours, ':' between the parts, no
// marker). The markers stay readable and the date and decimal settings are
// kept.
TFormatSettings TwentyFourHourForm(TFormatSettings settings);

// The process-wide current settings (main thread). Tests assign it.
TFormatSettings& FormatSettings();

// Reads the user's settings: on Linux the environment's LC_TIME (and
// LC_NUMERIC) locale, on Windows the user's regional settings.
TFormatSettings FormatSettingsFromLocale();

// FormatSettings() = FormatSettingsFromLocale(); at start and whenever the
// system announces changed regional settings.
void LoadFormatSettings();
