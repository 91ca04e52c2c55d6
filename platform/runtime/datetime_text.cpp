#include "platform/runtime/datetime_text.h"

#include "platform/runtime/calendar.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/formats.h"
#include "platform/runtime/utf8.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace {

std::string Digits(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// Reads the time grammar left to right; every Scan skips blanks first.
class TTimeScanner {
public:
    TTimeScanner(std::string_view text, const TFormatSettings& fs) : text_(text), fs_(fs) {}

    std::optional<TDateTime> Scan() {
        std::optional<bool> pm = ScanMarker();
        const bool markerBefore = pm.has_value();
        int hour = 0, minute = 0, second = 0, msec = 0;
        if (!ScanNumber(hour))
            return std::nullopt;
        // A separator (or decimal separator) with no number after it is
        // given back: it may be trailing blanks or the start of a marker.
        std::size_t end = pos_;
        if (ScanText(fs_.TimeSeparator) && ScanNumber(minute)) {
            end = pos_;
            if (ScanText(fs_.TimeSeparator) && ScanNumber(second)) {
                end = pos_;
                if (ScanText(std::string_view(&fs_.DecimalSeparator, 1)) && ScanNumber(msec))
                    end = pos_;
            }
        }
        pos_ = end;
        if (!markerBefore)
            pm = ScanMarker();
        SkipBlanks();
        if (pos_ != text_.size())
            return std::nullopt;
        if (pm) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            hour = hour % 12 + (*pm ? 12 : 0);
        } else if (hour >= 24) {
            return std::nullopt;
        }
        if (minute >= 60 || second >= 60 || msec >= 1000)
            return std::nullopt;
        return EncodeTime(hour, minute, second, msec);
    }

private:
    void SkipBlanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    // A run of decimal digits; large values saturate (and then fail the range checks).
    bool ScanNumber(int& value) {
        SkipBlanks();
        const std::size_t start = pos_;
        long long n = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            n = n * 10 + (text_[pos_] - '0');
            if (n > 1000000)
                n = 1000000;
            ++pos_;
        }
        value = static_cast<int>(n);
        return pos_ > start;
    }

    // The length in bytes of the text at the scan position that matches
    // the word, 0 when it does not; without case, letter by letter.
    std::size_t Matches(std::string_view word, bool ignoreCase) const {
        if (word.empty())
            return 0;
        if (!ignoreCase)
            return text_.substr(pos_).starts_with(word) ? word.size() : 0;
        std::size_t at = pos_, w = 0;
        while (w < word.size()) {
            if (at == text_.size())
                return 0;
            if (UpperCaseCharacter(NextUtf8Character(text_, at)) !=
                UpperCaseCharacter(NextUtf8Character(word, w)))
                return 0;
        }
        return at - pos_;
    }

    // Blanks may stand before the word, and the word may begin with one
    // itself (a separator such as " h ").
    bool ScanText(std::string_view word) {
        const std::size_t saved = pos_;
        if (!Matches(word, false))
            SkipBlanks();
        if (const std::size_t n = Matches(word, false)) {
            pos_ += n;
            return true;
        }
        pos_ = saved;
        return false;
    }

    // true for an afternoon marker, false for a morning one. The longest
    // marker that matches wins, so that a locale's marker that begins
    // another one ("A" and "AM") does not hide it.
    std::optional<bool> ScanMarker() {
        const std::size_t saved = pos_;
        SkipBlanks();
        const std::pair<std::string_view, bool> markers[] = {
            {fs_.TimeAMString, false}, {fs_.TimePMString, true}, {"AM", false}, {"PM", true}};
        std::size_t longest = 0;
        std::optional<bool> found;
        for (const auto& [word, pm] : markers) {
            if (const std::size_t n = Matches(word, true); n > longest) {
                longest = n;
                found = pm;
            }
        }
        pos_ = found ? pos_ + longest : saved;
        return found;
    }

    std::string_view text_;
    const TFormatSettings& fs_;
    std::size_t pos_ = 0;
};

} // namespace

std::string TimeToStr(TDateTime value) {
    return TimeToStr(value, FormatSettings());
}

namespace {

std::string TimeText(TDateTime value, const TFormatSettings& fs, bool seconds) {
    const TSystemTime st = DateTimeToSystemTime(value);
    int hour = st.Hour;
    if (fs.TwelveHour)
        hour = hour % 12 == 0 ? 12 : hour % 12;
    std::string text =
        Digits(hour, fs.HourLeadingZero ? 2 : 1) + fs.TimeSeparator + Digits(st.Minute, 2);
    if (seconds)
        text += fs.TimeSeparator + Digits(st.Second, 2);
    if (fs.TwelveHour) {
        const std::string& marker = st.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
        text = fs.MarkerFirst ? marker + " " + text : text + " " + marker;
    }
    return text;
}

} // namespace

std::string TimeToStr(TDateTime value, const TFormatSettings& fs) {
    return TimeText(value, fs, true);
}

std::string HourMinuteToStr(TDateTime value, const TFormatSettings& fs) {
    return TimeText(value, fs, false);
}

TDateTime StrToTime(const std::string& text) {
    return StrToTime(text, FormatSettings());
}

TDateTime StrToTime(const std::string& text, const TFormatSettings& settings) {
    if (auto value = TTimeScanner(text, settings).Scan())
        return *value;
    throw EConvertError("'" + text + "' is not a valid time");
}

namespace {

// Walks a pattern: the text of each quoted part goes to `text`, each run of
// one character to `field`, with the character in lower case, the
// character itself and the run's length.
template <class Text, class Field>
void WalkPattern(std::string_view format, Text text, Field field) {
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = format.find(c, i + 1);
            const std::size_t stop = close == std::string_view::npos ? format.size() : close;
            text(format.substr(i + 1, stop - i - 1));
            i = stop == format.size() ? stop : stop + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        field(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c), c, run);
        i += run;
    }
}

// Formats one pattern; `dateSeparator` replaces '/'.
std::string FormatPattern(std::string_view format, TDateTime value, char dateSeparator) {
    const TSystemTime st = DateTimeToSystemTime(value);
    std::string out;
    WalkPattern(
        format, [&](std::string_view text) { out.append(text); },
        [&](char lower, char c, std::size_t run) {
            switch (lower) {
            case 'd':
                out += Digits(st.Day, run >= 2 ? 2 : 1);
                break;
            case 'm':
                out += Digits(st.Month, run >= 2 ? 2 : 1);
                break;
            case 'y':
                out += run <= 2 ? Digits(st.Year % 100, 2) : Digits(st.Year, 4);
                break;
            case 'h':
                out += Digits(st.Hour, run >= 2 ? 2 : 1);
                break;
            case 'n':
                out += Digits(st.Minute, run >= 2 ? 2 : 1);
                break;
            case 's':
                out += Digits(st.Second, run >= 2 ? 2 : 1);
                break;
            case 'z':
                out += Digits(st.Milliseconds, run >= 3 ? 3 : 1);
                break;
            case '/':
                out.append(run, dateSeparator);
                break;
            default:
                out.append(run, c);
            }
        });
    return out;
}

} // namespace

std::string DateToStr(TDateTime value) {
    const TFormatSettings& fs = FormatSettings();
    return FormatPattern(fs.ShortDateFormat, value, fs.DateSeparator);
}

std::string FormatDateTime(const std::string& format, TDateTime value) {
    return FormatPattern(format, value, FormatSettings().DateSeparator);
}

std::string ShortDateDisplayPattern(const TFormatSettings& fs) {
    std::string literal, out;
    const auto flush = [&] {
        if (literal.empty())
            return;
        out += '\'';
        for (char c : literal)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        out += '\'';
        literal.clear();
    };
    WalkPattern(
        fs.ShortDateFormat, [&](std::string_view text) { literal.append(text); },
        [&](char lower, char c, std::size_t run) {
            const char* field = nullptr;
            switch (lower) {
            case 'd':
                field = run >= 2 ? "dd" : "d";
                break;
            case 'm':
                field = run >= 2 ? "MM" : "M";
                break;
            case 'y':
                field = run <= 2 ? "yy" : "yyyy";
                break;
            case '/':
                literal.append(run, fs.DateSeparator);
                break;
            default:
                // Letters would be read as fields by the controls: kept as text.
                literal.append(run, c);
            }
            if (field) {
                flush();
                out += field;
            }
        });
    flush();
    return out;
}
