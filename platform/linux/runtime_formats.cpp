// The user's formats from the environment's locale (LC_TIME for times and
// dates, LC_NUMERIC for the decimal separator), derived from the C library's
// strftime patterns.

#include "platform/linux/runtime_formats.h"
#include "platform/runtime/formats.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <string_view>
#include <vector>

namespace {

// Expands the composite conversions into their parts.
std::string Expand(std::string_view pattern, std::string_view amPmPattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        const char c = pattern[++i];
        switch (c) {
        case 'T':
            out += "%H:%M:%S";
            break;
        case 'R':
            out += "%H:%M";
            break;
        case 'r':
            out += amPmPattern.empty() ? std::string("%I:%M:%S %p") : std::string(amPmPattern);
            break;
        case 'D':
            out += "%m/%d/%y";
            break;
        case 'F':
            out += "%Y-%m-%d";
            break;
        default:
            out += '%';
            out += c;
        }
    }
    return out;
}

// Steps through the conversions of a pattern: the text before each one, its
// letter, and whether a '-' flag asked for no padding.
struct TConversion {
    std::string before;
    char letter;
    bool noPad;
};

std::vector<TConversion> Conversions(std::string_view pattern, std::string& tail) {
    std::vector<TConversion> result;
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            text += pattern[i];
            continue;
        }
        bool noPad = false;
        ++i;
        // Flags and field widths of the GNU C library.
        while (i < pattern.size() &&
               std::string_view("-_0^#").find(pattern[i]) != std::string_view::npos) {
            noPad = noPad || pattern[i] == '-' || pattern[i] == '_';
            ++i;
        }
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            ++i;
        if (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O'))
            ++i;
        if (i == pattern.size())
            break;
        if (pattern[i] == '%') {
            text += '%';
            continue;
        }
        result.push_back({text, pattern[i], noPad});
        text.clear();
    }
    tail = text;
    return result;
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Reads the hour style, separator and marker position from a time pattern.
// False when the pattern is more than the long time format can say: other
// text between minutes and seconds than between hours and minutes, words
// around the time (such as 时 .. 分 .. 秒), no separator, or other fields.
// A time zone's name is left out; it is no part of the time of day.
bool ApplyTimePattern(std::string_view pattern, TFormatSettings& fs) {
    std::string tail;
    const auto parts = Conversions(pattern, tail);
    bool seenHour = false, seenMarker = false;
    char previous = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TConversion& p = parts[i];
        switch (p.letter) {
        case 'H':
        case 'k':
        case 'I':
        case 'l':
            if (seenHour || !IsBlank(p.before))
                return false;
            seenHour = true;
            fs.TwelveHour = p.letter == 'I' || p.letter == 'l';
            fs.HourLeadingZero = (p.letter == 'H' || p.letter == 'I') && !p.noPad;
            fs.MarkerFirst = seenMarker;
            break;
        case 'M':
            if (previous != 'H' || p.before.empty())
                return false;
            fs.TimeSeparator = p.before;
            break;
        case 'S':
            if (previous != 'M' || p.before != fs.TimeSeparator)
                return false;
            break;
        case 'p':
        case 'P':
            if (seenMarker || !IsBlank(p.before))
                return false;
            seenMarker = true;
            break;
        case 'Z':
        case 'z':
            if (!IsBlank(p.before))
                return false;
            break;
        default:
            return false;
        }
        if (p.letter != 'Z' && p.letter != 'z')
            previous = p.letter == 'k' || p.letter == 'I' || p.letter == 'l' ? 'H' : p.letter;
    }
    return seenHour && IsBlank(tail);
}

void ApplyDatePattern(std::string_view pattern, TFormatSettings& fs) {
    std::string tail;
    const auto parts = Conversions(pattern, tail);
    std::string format;
    bool separatorSet = false;
    for (const TConversion& p : parts) {
        // The first character between two fields is the date separator.
        if (!format.empty() && !p.before.empty() && !separatorSet) {
            fs.DateSeparator = p.before[0];
            separatorSet = true;
        }
        format += p.before;
        switch (p.letter) {
        case 'd':
            format += p.noPad ? "d" : "dd";
            break;
        case 'e':
            format += "d";
            break;
        case 'm':
            format += p.noPad ? "M" : "MM";
            break;
        case 'y':
            format += "yy";
            break;
        case 'Y':
            format += "yyyy";
            break;
        default:
            break;
        }
    }
    format += tail;
    if (!format.empty())
        fs.ShortDateFormat = format;
}

} // namespace

TFormatSettings FormatSettingsFromPatterns(const TLocalePatterns& patterns) {
    TFormatSettings fs{true, ":", false, false, "AM", "PM", "dd/MM/yy", '/', '.'};
    if (!patterns.am.empty())
        fs.TimeAMString = patterns.am;
    if (!patterns.pm.empty())
        fs.TimePMString = patterns.pm;
    if (!ApplyTimePattern(Expand(patterns.timeFormat, patterns.timeFormatAmPm), fs))
        fs = TwentyFourHourForm(fs);
    ApplyDatePattern(Expand(patterns.dateFormat, {}), fs);
    if (patterns.radix.size() == 1)
        fs.DecimalSeparator = patterns.radix[0];
    return fs;
}

TFormatSettings FormatSettingsFromLocale() {
    locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", nullptr);
    if (loc == nullptr) {
        // A locale in the environment that is not installed: the C library
        // falls back to "C" the same way.
        loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "C", nullptr);
        if (loc == nullptr)
            return FormatSettingsFromPatterns({"%H:%M:%S", "", "%m/%d/%y", "", "", "."});
    }
    const TLocalePatterns patterns{nl_langinfo_l(T_FMT, loc),  nl_langinfo_l(T_FMT_AMPM, loc),
                                   nl_langinfo_l(D_FMT, loc),  nl_langinfo_l(AM_STR, loc),
                                   nl_langinfo_l(PM_STR, loc), nl_langinfo_l(RADIXCHAR, loc)};
    freelocale(loc);
    return FormatSettingsFromPatterns(patterns);
}
