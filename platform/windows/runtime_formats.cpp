// The user's formats from the regional settings of Windows, read as wide
// strings and kept as UTF-8, so that markers and separators outside the ANSI
// code page come through whole.

#include "platform/windows/runtime_formats.h"
#include "platform/runtime/formats.h"

#include <windows.h>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

// The setting as text, or `fallback` when it cannot be read. Only the marker
// strings may be empty (a 24-hour locale has none).
std::string LocaleInfo(LCID locale, LCTYPE type, const char* fallback, bool mayBeEmpty = false) {
    wchar_t buffer[128];
    const int n = GetLocaleInfoW(locale, type, buffer, 128);
    return n > 1 || (n == 1 && mayBeEmpty) ? Utf8(buffer) : std::string(fallback);
}

// The separators the date pattern and milliseconds use are single
// characters; one outside ASCII gives way to the usual one.
char SingleCharacter(const std::string& text, char usual) {
    return static_cast<unsigned char>(text[0]) < 0x80 ? text[0] : usual;
}

} // namespace

TFormatSettings FormatSettingsOfLocale(unsigned long locale) {
    return TFormatSettings{
        LocaleInfo(locale, LOCALE_ITLZERO, "0") != "0",
        LocaleInfo(locale, LOCALE_STIME, ":"),
        LocaleInfo(locale, LOCALE_ITIME, "1") == "0",
        LocaleInfo(locale, LOCALE_ITIMEMARKPOSN, "0") != "0",
        LocaleInfo(locale, LOCALE_S1159, "AM", true),
        LocaleInfo(locale, LOCALE_S2359, "PM", true),
        LocaleInfo(locale, LOCALE_SSHORTDATE, "dd/MM/yyyy"),
        SingleCharacter(LocaleInfo(locale, LOCALE_SDATE, "/"), '/'),
        SingleCharacter(LocaleInfo(locale, LOCALE_SDECIMAL, "."), '.'),
    };
}

TFormatSettings FormatSettingsFromLocale() {
    return FormatSettingsOfLocale(LOCALE_USER_DEFAULT);
}
