#pragma once
// How the Linux back end derives the regional formats from a locale's
// strftime patterns (nl_langinfo: T_FMT, T_FMT_AMPM, D_FMT, AM_STR, PM_STR,
// RADIXCHAR).

#include "platform/runtime/formats.h"

#include <string>

struct TLocalePatterns {
    std::string timeFormat, timeFormatAmPm, dateFormat, am, pm, radix;
};

// The hour conversion (%H %k: 24-hour; %I %l: 12-hour; %k %l or a '-' flag:
// no leading zero), the text between hours and minutes (the separator), a %p
// before the hours (marker first). A time pattern the long time format cannot
// say (other text between minutes and seconds, words after the seconds, other
// fields; a zone name is left out) gives TwentyFourHourForm. The date pattern
// with %d %e %m %y %Y and its first literal character as the separator.
TFormatSettings FormatSettingsFromPatterns(const TLocalePatterns& patterns);
