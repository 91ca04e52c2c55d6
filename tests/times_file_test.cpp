#include "main_window/times_file.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/text_file.h"
#include "tests/support/format_presets.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

TDateTime Time(int h, int m, int s = 0) {
    return EncodeTime(h, m, s, 0);
}

// What the two pickers receive, in order.
struct TReadResult {
    std::optional<TDateTime> wake, sleep;
    std::string error; // message of the exception, empty when none
    bool wakeSetBeforeSleep = true;
};

TReadResult Read() {
    TReadResult r;
    try {
        ReadTimesFile([&](TDateTime t) { r.wake = t; },
                      [&](TDateTime t) {
                          r.wakeSetBeforeSleep = r.wake.has_value();
                          r.sleep = t;
                      });
    } catch (const Exception& e) {
        r.error = e.Message();
    }
    return r;
}

class TimesFileTest : public testing::Test {
protected:
    ~TimesFileTest() override { SetTextFileWriteFailureForTesting(0); }
    TTempDirectory dir_;
    TFormatSettingsScope formats_{RussianNoLeadingZero()};
};

TEST_F(TimesFileTest, ReadsCrLfAndLfLines) {
    for (const char* content : {"7:45:00\r\n23:30:00\r\n", "7:45:00\n23:30:00\n"}) {
        WriteFileBytes("Times.dyx", content);
        const TReadResult r = Read();
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.wake, Time(7, 45));
        EXPECT_EQ(r.sleep, Time(23, 30));
        EXPECT_TRUE(r.wakeSetBeforeSleep);
    }
}

TEST_F(TimesFileTest, FailuresAtStart) {
    struct {
        const char* content; // nullptr: no file
        std::optional<TDateTime> wake;
        const char* error;
    } cases[] = {
        {nullptr, std::nullopt, "File not found"},
        {"", std::nullopt, "'' is not a valid time"},
        {"7:45:00\r\n", Time(7, 45), "'' is not a valid time"},
        {"7:45:00\r\nlate\r\n", Time(7, 45), "'late' is not a valid time"},
        {"25:00\r\n7:00\r\n", std::nullopt, "'25:00' is not a valid time"},
        {"\x1a"
         "7:45:00\r\n",
         std::nullopt, "'' is not a valid time"},
    };
    for (const auto& c : cases) {
        fs::remove("Times.dyx");
        if (c.content)
            WriteFileBytes("Times.dyx", c.content);
        const TReadResult r = Read();
        EXPECT_EQ(r.error, c.error) << (c.content ? c.content : "(no file)");
        EXPECT_EQ(r.wake, c.wake);
        EXPECT_FALSE(r.sleep.has_value());
    }
}

TEST_F(TimesFileTest, LongLinesAreCutToEightCharacters) {
    // Line 1 becomes "7:45:00 " (the marker cut off); line 2 has a long tail.
    WriteFileBytes("Times.dyx", "7:45:00 PM\r\n23:30:00" + std::string(5000, '9') + "\r\n");
    const TReadResult r = Read();
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.wake, Time(7, 45));
    EXPECT_EQ(r.sleep, Time(23, 30));
}

TEST_F(TimesFileTest, TheFileIsClosedWhateverHappens) {
    WriteFileBytes("Times.dyx", "7:45:00\r\nbad\r\n");
    EXPECT_EQ(Read().error, "'bad' is not a valid time");
    // A held handle would keep the file from being removed on Windows.
    EXPECT_TRUE(fs::remove("Times.dyx"));
    WriteFileBytes("Times.dyx", "7:45:00\r\n8:00:00\r\n");
    EXPECT_THROW(ReadTimesFile([](TDateTime) { throw EAbort(); }, [](TDateTime) {}), EAbort);
    EXPECT_TRUE(fs::remove("Times.dyx"));
}

TEST_F(TimesFileTest, WritesExactlyTheTwoTimesWithCrLf) {
    WriteTimesFile(EncodeDate(2026, 12, 15) + Time(7, 45), Time(17, 45));
    EXPECT_EQ(ReadFileBytes("Times.dyx"), "7:45:00\r\n17:45:00\r\n");
    FormatSettings() = RussianLeadingZero();
    WriteTimesFile(Time(7, 45, 9), Time(0, 0));
    EXPECT_EQ(ReadFileBytes("Times.dyx"), "07:45:09\r\n00:00:00\r\n");
    const TReadResult r = Read();
    EXPECT_EQ(r.wake, Time(7, 45, 9));
    EXPECT_EQ(r.sleep, Time(0, 0));
}

TEST_F(TimesFileTest, TwelveHourTimesThatWouldNotFitAreWrittenOnThe24HourClock) {
    for (auto settings : {TwelveHourMarkerAfter, TwelveHourMarkerFirst}) {
        FormatSettings() = settings();
        WriteTimesFile(Time(19, 45), Time(7, 5, 30));
        EXPECT_EQ(ReadFileBytes("Times.dyx"), "19:45:00\r\n7:05:30\r\n");
        const TReadResult r = Read();
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.wake, Time(19, 45));
        EXPECT_EQ(r.sleep, Time(7, 5, 30));
    }
    // A 12-hour text that fits is written as it is.
    TFormatSettings shortMarkers = TwelveHourMarkerAfter();
    shortMarkers.TimeAMString = "";
    FormatSettings() = shortMarkers;
    WriteTimesFile(Time(9, 0), Time(21, 0));
    EXPECT_EQ(ReadFileBytes("Times.dyx"), "9:00:00 \r\n21:00:00\r\n");
}

TEST_F(TimesFileTest, NonAsciiTextsFitByCharactersOrFallBackTo24Hours) {
    struct {
        const char* name;
        TFormatSettings settings;
        const char* file; // for 19:45:00 and 7:05:30
    } cases[] = {
        // Eight characters, twelve bytes: written whole.
        {"separator 时",
         [] {
             TFormatSettings fs = RussianLeadingZero();
             fs.TimeSeparator = "时";
             return fs;
         }(),
         "19时45时00\r\n07时05时30\r\n"},
        // A 12-hour text does not fit even with a one-letter marker.
        {"marker م",
         [] {
             TFormatSettings fs = TwelveHourMarkerAfter();
             fs.TimeAMString = "ص";
             fs.TimePMString = "م";
             return fs;
         }(),
         "19:45:00\r\n7:05:30\r\n"},
        // Not even the 24-hour clock fits: the 24-hour form hh:mm:ss.
        {"separator ' h '",
         [] {
             TFormatSettings fs = RussianNoLeadingZero();
             fs.TimeSeparator = " h ";
             return fs;
         }(),
         "19:45:00\r\n07:05:30\r\n"},
        {"separator 시 and markers",
         [] {
             TFormatSettings fs = TwelveHourMarkerFirst();
             fs.TimeSeparator = "시 ";
             fs.TimeAMString = "오전";
             fs.TimePMString = "오후";
             return fs;
         }(),
         "19:45:00\r\n07:05:30\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormatSettings() = c.settings;
        WriteTimesFile(Time(19, 45), Time(7, 5, 30));
        EXPECT_EQ(ReadFileBytes("Times.dyx"), c.file);
        const TReadResult r = Read();
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.wake, Time(19, 45));
        EXPECT_EQ(r.sleep, Time(7, 5, 30));
    }
    // The fallback form is no licence for other texts.
    WriteFileBytes("Times.dyx", "7.45\r\n8:00\r\n");
    EXPECT_EQ(Read().error, "'7.45' is not a valid time");
}

TEST_F(TimesFileTest, NoFileAtStartThenTheCloseCreatesIt) {
    EXPECT_EQ(Read().error, "File not found");
    WriteTimesFile(Time(6, 30), Time(22, 15));
    const TReadResult r = Read();
    EXPECT_EQ(r.wake, Time(6, 30));
    EXPECT_EQ(r.sleep, Time(22, 15));
}

TEST_F(TimesFileTest, TheCurrentDirectoryChoosesTheFile) {
    WriteFileBytes("Times.dyx", "7:45:00\r\n23:30:00\r\n");
    {
        TTempDirectory other;
        EXPECT_EQ(Read().error, "File not found");
        WriteTimesFile(Time(1, 2, 3), Time(4, 5, 6));
        EXPECT_EQ(ReadFileBytes("Times.dyx"), "1:02:03\r\n4:05:06\r\n");
    }
    EXPECT_EQ(ReadFileBytes("Times.dyx"), "7:45:00\r\n23:30:00\r\n");
}

TEST_F(TimesFileTest, AnInterruptedWriteLeavesTheOldFile) {
    WriteFileBytes("Times.dyx", "7:45:00\r\n23:30:00\r\n");
    SetTextFileWriteFailureForTesting(112);
    try {
        WriteTimesFile(Time(1, 0), Time(2, 0));
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "I/O error 112");
    }
    EXPECT_EQ(ReadFileBytes("Times.dyx"), "7:45:00\r\n23:30:00\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(TimesFileTest, ADirectoryNamedLikeTheFileFailsBothWays) {
    fs::create_directory("Times.dyx");
    EXPECT_EQ(Read().error, "File access denied");
    try {
        WriteTimesFile(Time(1, 0), Time(2, 0));
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "File access denied");
    }
    EXPECT_TRUE(fs::is_directory("Times.dyx"));
}

} // namespace
