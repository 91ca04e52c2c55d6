#include "main_window/times_file.h"

#include "platform/runtime/datetime_text.h"
#include "platform/runtime/formats.h"
#include "platform/runtime/text_file.h"

#include <string>

namespace {

const char* const TimesFileName = "Times.dyx";
// Each line is held in a text of at most this many characters.
constexpr std::size_t LineLength = 8;

// The time as the file stores it. A 12-hour text that would not fit is
// written on the 24-hour clock instead, in the locale's hour style and
// separator, so that it reads back as the same time rather than cut.
std::string TimeLine(TDateTime value) {
    std::string text = TimeToStr(value);
    if (text.size() > LineLength && FormatSettings().TwelveHour) {
        TFormatSettings twentyFour = FormatSettings();
        twentyFour.TwelveHour = false;
        text = TimeToStr(value, twentyFour);
    }
    return text.substr(0, LineLength);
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
    setWakeTime(StrToTime(wakeText));
    setSleepTime(StrToTime(sleepText));
}

void WriteTimesFile(TDateTime wakeTime, TDateTime sleepTime) {
    const std::string wakeText = TimeLine(wakeTime);
    const std::string sleepText = TimeLine(sleepTime);
    TTextFileWriter file(TimesFileName);
    file.WriteLine(wakeText);
    file.WriteLine(sleepText);
    file.Commit();
}
