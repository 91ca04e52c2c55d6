#include "platform/runtime/calendar.h"
#include "platform/runtime/datetime_text.h"
#include "platform/runtime/exceptions.h"
#include "tests/support/format_presets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TDateTime Time(int h, int m, int s = 0, int ms = 0) {
    return EncodeTime(h, m, s, ms);
}

struct TStrToTimeCase {
    const char* name;
    TFormatSettings (*settings)();
    std::string text;
    std::optional<TDateTime> expected; // nullopt: rejected
};

void PrintTo(const TStrToTimeCase& c, std::ostream* os) {
    *os << c.name << " '" << c.text << "'";
}

class StrToTimeTable : public testing::TestWithParam<TStrToTimeCase> {};

TEST_P(StrToTimeTable, ReadsOrRejects) {
    const TStrToTimeCase& c = GetParam();
    TFormatSettingsScope scope(c.settings());
    if (c.expected) {
        EXPECT_EQ(StrToTime(c.text), *c.expected);
    } else {
        try {
            StrToTime(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + c.text + "' is not a valid time");
        }
    }
}

// Locales whose markers or separators test the grammar's edges.
TFormatSettings WithMarkers(const char* am, const char* pm) {
    TFormatSettings fs = TwelveHourMarkerAfter();
    fs.TimeAMString = am;
    fs.TimePMString = pm;
    return fs;
}
TFormatSettings WithSeparator(const char* separator) {
    TFormatSettings fs = RussianNoLeadingZero();
    fs.TimeSeparator = separator;
    return fs;
}
TFormatSettings Cyrillic() {
    return WithMarkers("дп", "пп");
}
TFormatSettings Greek() {
    return WithMarkers("πμ", "μμ");
}
// Markers that begin "AM"/"PM", and a morning marker that begins the afternoon one.
TFormatSettings ShortMarkers() {
    return WithMarkers("A", "P");
}
TFormatSettings NestedMarkers() {
    return WithMarkers("午", "午後");
}
TFormatSettings BlankSeparator() {
    return WithSeparator(" ");
}
TFormatSettings WordSeparator() {
    return WithSeparator(" h ");
}

const auto ru = RussianNoLeadingZero;
const auto after = TwelveHourMarkerAfter;
const auto first = TwelveHourMarkerFirst;
const std::nullopt_t reject = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Grammar, StrToTimeTable,
    testing::Values(
        // Hours, minutes, seconds; missing parts count as 0.
        TStrToTimeCase{"full", ru, "7:45:00", Time(7, 45)},
        TStrToTimeCase{"leadingZero", ru, "07:45:00", Time(7, 45)},
        TStrToTimeCase{"late", ru, "23:30:00", Time(23, 30)},
        TStrToTimeCase{"noSeconds", ru, "17:45", Time(17, 45)},
        TStrToTimeCase{"hoursOnly", ru, "7", Time(7, 0)},
        TStrToTimeCase{"midnight", ru, "0:00:00", Time(0, 0)},
        TStrToTimeCase{"lastSecond", ru, "23:59:59", Time(23, 59, 59)},
        TStrToTimeCase{"longDigitRuns", ru, "0007:0045", Time(7, 45)},
        // Blanks before each part and at the end.
        TStrToTimeCase{"blanks", ru, "  7 : 45 : 30  ", Time(7, 45, 30)},
        // Milliseconds after the locale's decimal separator.
        TStrToTimeCase{"millis", ru, "7:45:30,250", Time(7, 45, 30, 250)},
        TStrToTimeCase{"millisAsNumber", ru, "7:45:30,5", Time(7, 45, 30, 5)},
        TStrToTimeCase{"millisMax", ru, "23:59:59,999", Time(23, 59, 59, 999)},
        // Markers: AM/PM in any case, before or after, also on a 24-hour locale.
        TStrToTimeCase{"amBefore", ru, "am 7:45", Time(7, 45)},
        TStrToTimeCase{"pmAfter", ru, "7:45 pm", Time(19, 45)},
        TStrToTimeCase{"pmNoBlank", after, "7:45:00PM", Time(19, 45)},
        TStrToTimeCase{"twelveAm", after, "12:00:00 AM", Time(0, 0)},
        TStrToTimeCase{"twelvePm", after, "12:30:00 PM", Time(12, 30)},
        TStrToTimeCase{"pmBefore", first, "PM 5:45:00", Time(17, 45)},
        TStrToTimeCase{"markerAfterMillis", after, "1:02:03.4 pm", Time(13, 2, 3, 4)},
        TStrToTimeCase{"noMarkerIs24h", after, "19:45:00", Time(19, 45)},
        // A 12-hour line cut to 8 characters: its marker is lost.
        TStrToTimeCase{"cutAfter", after, "7:45:00 ", Time(7, 45)},
        // Rejected texts.
        TStrToTimeCase{"empty", ru, "", reject}, TStrToTimeCase{"blank", ru, "   ", reject},
        TStrToTimeCase{"hour24", ru, "24:00", reject},
        TStrToTimeCase{"minute60", ru, "7:60", reject},
        TStrToTimeCase{"second60", ru, "7:45:60", reject},
        TStrToTimeCase{"millis1000", ru, "7:45:30,1000", reject},
        TStrToTimeCase{"separatorWithoutMinutes", ru, "7:", reject},
        TStrToTimeCase{"separatorWithoutSeconds", ru, "7:45:", reject},
        TStrToTimeCase{"decimalWithoutMillis", ru, "7:45:30,", reject},
        TStrToTimeCase{"millisAfterMinutes", ru, "7:45,5", reject},
        TStrToTimeCase{"noHours", ru, ":45", reject},
        TStrToTimeCase{"otherSeparator", ru, "7.45", reject},
        TStrToTimeCase{"fourParts", ru, "7:45:00:00", reject},
        TStrToTimeCase{"trailingText", ru, "7:45x", reject},
        TStrToTimeCase{"leadingText", ru, "x7:45", reject},
        TStrToTimeCase{"sign", ru, "-1:00", reject}, TStrToTimeCase{"tab", ru, "\t7:45", reject},
        TStrToTimeCase{"nul", ru, std::string("7:45\0", 5), reject},
        TStrToTimeCase{"hugeNumber", ru, "99999999999999999999", reject},
        TStrToTimeCase{"markerOnly", ru, "AM", reject},
        TStrToTimeCase{"twoMarkers", ru, "AM 7 PM", reject},
        TStrToTimeCase{"zeroWithMarker", after, "0:30 AM", reject},
        TStrToTimeCase{"thirteenWithMarker", after, "13:00 PM", reject},
        // A marker-first line cut to 8 characters ends in a separator.
        TStrToTimeCase{"cutFirst", first, "AM 7:45:", reject},
        // Letter case is ignored for every letter of a marker, not only ASCII.
        TStrToTimeCase{"cyrillicUpper", Cyrillic, "7:45:00 ПП", Time(19, 45)},
        TStrToTimeCase{"cyrillicMixed", Cyrillic, "Дп 7:45", Time(7, 45)},
        TStrToTimeCase{"greekUpper", Greek, "7:45 ΜΜ", Time(19, 45)},
        TStrToTimeCase{"greekBefore", Greek, "ΠΜ 12:05", Time(0, 5)},
        TStrToTimeCase{"cyrillicOtherWord", Cyrillic, "7:45 ПН", reject},
        // The longest marker wins: a locale marker that begins another does not hide it.
        TStrToTimeCase{"shortBeforeAm", ShortMarkers, "AM 7:45", Time(7, 45)},
        TStrToTimeCase{"shortAfterPm", ShortMarkers, "7:45 pm", Time(19, 45)},
        TStrToTimeCase{"shortItself", ShortMarkers, "7:45 p", Time(19, 45)},
        TStrToTimeCase{"nestedLonger", NestedMarkers, "7:45 午後", Time(19, 45)},
        TStrToTimeCase{"nestedShorter", NestedMarkers, "午 7:45", Time(7, 45)},
        // A separator that is or begins with a blank leaves trailing blanks alone.
        TStrToTimeCase{"blankSepTrailing", BlankSeparator, "7 45 ", Time(7, 45)},
        TStrToTimeCase{"blankSepFull", BlankSeparator, "7 45 30  ", Time(7, 45, 30)},
        TStrToTimeCase{"blankSepHourOnly", BlankSeparator, "7 ", Time(7, 0)},
        TStrToTimeCase{"blankSepMarker", BlankSeparator, "7 45 PM", Time(19, 45)},
        TStrToTimeCase{"blankSepText", BlankSeparator, "7 45 x", reject},
        TStrToTimeCase{"wordSepTrailing", WordSeparator, "7 h 45 h 30 ", Time(7, 45, 30)},
        TStrToTimeCase{"wordSepWithoutNumber", WordSeparator, "7 h ", reject}),
    [](const testing::TestParamInfo<TStrToTimeCase>& info) {
        return std::string(info.param.name);
    });

TEST(StrToTime, LocaleMarkersAreAcceptedBesideAmPm) {
    TFormatSettings fs = TwelveHourMarkerFirst();
    fs.TimeAMString = "a.m.";
    fs.TimePMString = "p.m.";
    fs.TimeSeparator = ".";
    TFormatSettingsScope scope(fs);
    EXPECT_EQ(StrToTime("P.M. 7.45.10"), Time(19, 45, 10));
    EXPECT_EQ(StrToTime("7.45 a.m."), Time(7, 45));
    EXPECT_EQ(StrToTime("pm 7.45"), Time(19, 45));
}

TEST(TimeToStr, FollowsTheFourLocaleShapes) {
    struct {
        TFormatSettings (*settings)();
        const char* morning;
        const char* evening;
        const char* night;
        const char* noon;
    } cases[] = {
        {RussianNoLeadingZero, "7:45:00", "17:45:00", "0:05:09", "12:00:00"},
        {RussianLeadingZero, "07:45:00", "17:45:00", "00:05:09", "12:00:00"},
        {TwelveHourMarkerAfter, "7:45:00 AM", "5:45:00 PM", "12:05:09 AM", "12:00:00 PM"},
        {TwelveHourMarkerFirst, "AM 7:45:00", "PM 5:45:00", "AM 12:05:09", "PM 12:00:00"},
    };
    for (const auto& c : cases) {
        TFormatSettingsScope scope(c.settings());
        EXPECT_EQ(TimeToStr(Time(7, 45)), c.morning);
        EXPECT_EQ(TimeToStr(Time(17, 45)), c.evening);
        EXPECT_EQ(TimeToStr(Time(0, 5, 9)), c.night);
        EXPECT_EQ(TimeToStr(Time(12, 0)), c.noon);
    }
}

TEST(TimeToStr, UsesTheTimeOfDayRoundedToTheMillisecond) {
    TFormatSettingsScope scope(RussianNoLeadingZero());
    EXPECT_EQ(TimeToStr(EncodeDate(2026, 12, 15) + Time(18, 0)), "18:00:00");
    EXPECT_EQ(TimeToStr(Time(7, 45) - 0.4 / MSecsPerDay), "7:45:00");
    EXPECT_EQ(TimeToStr(Time(7, 45, 59, 999)), "7:45:59");
    TFormatSettings dotted = RussianLeadingZero();
    dotted.TimeSeparator = ".";
    FormatSettings() = dotted;
    EXPECT_EQ(TimeToStr(Time(7, 5, 3)), "07.05.03");
}

TEST(TimeToStr, EverySecondOfTheDayReadsBackExactly) {
    for (auto settings :
         {RussianNoLeadingZero, RussianLeadingZero, TwelveHourMarkerAfter, TwelveHourMarkerFirst,
          Cyrillic, Greek, ShortMarkers, NestedMarkers, BlankSeparator, WordSeparator}) {
        TFormatSettingsScope scope(settings());
        for (int s = 0; s < 86400; ++s) {
            const TDateTime t = Time(s / 3600, s / 60 % 60, s % 60);
            ASSERT_EQ(StrToTime(TimeToStr(t)), t) << TimeToStr(t);
        }
    }
}

TEST(DateToStr, FollowsTheShortDatePattern) {
    const TDateTime date = EncodeDate(2026, 3, 5) + Time(23, 59, 59, 999);
    {
        TFormatSettingsScope scope(RussianNoLeadingZero());
        EXPECT_EQ(DateToStr(date), "05.03.2026");
        EXPECT_EQ(DateToStr(EncodeDate(2026, 12, 15)), "15.12.2026");
    }
    {
        TFormatSettingsScope scope(TwelveHourMarkerAfter());
        EXPECT_EQ(DateToStr(date), "3/5/2026");
    }
    TFormatSettings fs = RussianNoLeadingZero();
    fs.ShortDateFormat = "dd/MM/yy 'г.'";
    fs.DateSeparator = '-';
    TFormatSettingsScope scope(fs);
    EXPECT_EQ(DateToStr(date), "05-03-26 г.");
}

TEST(FormatDateTime, FormatsSecondsAndTimeParts) {
    EXPECT_EQ(FormatDateTime("ss", Time(7, 45, 9)), "09");
    EXPECT_EQ(FormatDateTime("ss", Time(7, 45, 0, 250)), "00");
    EXPECT_EQ(FormatDateTime("ss", Time(7, 45, 59) + 0.9996 * 1000 / MSecsPerDay), "00");
    EXPECT_EQ(FormatDateTime("s", Time(7, 45, 9)), "9");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", Time(7, 5, 9, 42)), "07:05:09.042");
}

} // namespace
