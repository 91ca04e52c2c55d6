// The user's formats from the regional settings of Windows.

#include "platform/runtime/formats.h"

#include <windows.h>

namespace {

std::string LocaleInfo(LCTYPE type, const char* fallback) {
    char buffer[128];
    const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer) : std::string(fallback);
}

} // namespace

TFormatSettings FormatSettingsFromLocale() {
    TFormatSettings fs;
    fs.HourLeadingZero = LocaleInfo(LOCALE_ITLZERO, "0") != "0";
    fs.TimeSeparator = LocaleInfo(LOCALE_STIME, ":");
    if (fs.TimeSeparator.empty())
        fs.TimeSeparator = ":";
    fs.TwelveHour = LocaleInfo(LOCALE_ITIME, "1") == "0";
    fs.MarkerFirst = LocaleInfo(LOCALE_ITIMEMARKPOSN, "0") != "0";
    fs.TimeAMString = LocaleInfo(LOCALE_S1159, "AM");
    fs.TimePMString = LocaleInfo(LOCALE_S2359, "PM");
    fs.ShortDateFormat = LocaleInfo(LOCALE_SSHORTDATE, "dd/MM/yyyy");
    const std::string dateSeparator = LocaleInfo(LOCALE_SDATE, "/");
    fs.DateSeparator = dateSeparator.empty() ? '/' : dateSeparator[0];
    const std::string decimal = LocaleInfo(LOCALE_SDECIMAL, ".");
    fs.DecimalSeparator = decimal.empty() ? '.' : decimal[0];
    return fs;
}
