// The user's formats from the regional settings of Windows.

#include "platform/runtime/formats.h"

#include <windows.h>

namespace {

// The setting as text, or `fallback` when it cannot be read. Only the marker
// strings may be empty (a 24-hour locale has none).
std::string LocaleInfo(LCTYPE type, const char* fallback, bool mayBeEmpty = false) {
    char buffer[128];
    const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
    return n > 1 || (n == 1 && mayBeEmpty) ? std::string(buffer) : std::string(fallback);
}

char FirstOf(const std::string& text) {
    return text[0];
}

} // namespace

TFormatSettings FormatSettingsFromLocale() {
    return TFormatSettings{
        LocaleInfo(LOCALE_ITLZERO, "0") != "0",      LocaleInfo(LOCALE_STIME, ":"),
        LocaleInfo(LOCALE_ITIME, "1") == "0",        LocaleInfo(LOCALE_ITIMEMARKPOSN, "0") != "0",
        LocaleInfo(LOCALE_S1159, "AM", true),        LocaleInfo(LOCALE_S2359, "PM", true),
        LocaleInfo(LOCALE_SSHORTDATE, "dd/MM/yyyy"), FirstOf(LocaleInfo(LOCALE_SDATE, "/")),
        FirstOf(LocaleInfo(LOCALE_SDECIMAL, ".")),
    };
}
