#include "main_window/times_file.h"

#include "platform/runtime/datetime_text.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/formats.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/utf8.h"

#include <string>

namespace {

const char* const TimesFileName = "Times.dyx";
// Each line is held in a text of at most this many characters.
constexpr std::size_t LineLength = 8;

// The time as the file stores it. A text that would not fit (a 12-hour text
// with its marker, a long separator) is written on the 24-hour clock in the
// locale's hour style and separator, and where that would not fit either,
// in the 24-hour form "hh:mm:ss", so that it reads back as the same time
// rather than cut.
std::string TimeLine(TDateTime value) {
    std::string text = TimeToStr(value);
    if (Utf8Length(text) > LineLength) {
        TFormatSettings twentyFour = FormatSettings();
        twentyFour.TwelveHour = false;
        text = TimeToStr(value, twentyFour);
    }
    if (Utf8Length(text) > LineLength)
        text = TimeToStr(value, TwentyFourHourForm(FormatSettings()));
    return std::string(Utf8Prefix(text, LineLength));
}

// A line in the locale's format, or else in the 24-hour form that TimeLine
// falls back to; the error names the line as read.
TDateTime LineTime(const std::string& text) {
    try {
        return StrToTime(text);
    } catch (const EConvertError&) {
        try {
            return StrToTime(text, TwentyFourHourForm(FormatSettings()));
        } catch (const EConvertError&) {
        }
        throw;
    }
}

} // namespace

void ReadTimesFile(const std::function<void(TDateTime)>& setWakeTime,
                   const std::function<void(TDateTime)>& setSleepTime) {
    std::string wakeText, sleepText;
    {
        TTextFileReader file(TimesFileName);
        wakeText = file.ReadLine(LineLength);
        sleepText = file.ReadLine(LineLength);
        file.Close();
    }
    setWakeTime(LineTime(wakeText));
    setSleepTime(LineTime(sleepText));
}

void WriteTimesFile(TDateTime wakeTime, TDateTime sleepTime) {
    const std::string wakeText = TimeLine(wakeTime);
    const std::string sleepText = TimeLine(sleepTime);
    TTextFileWriter file(TimesFileName);
    file.WriteLine(wakeText);
    file.WriteLine(sleepText);
    file.Commit();
}
