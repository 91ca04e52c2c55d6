// The Windows back end of the runtime: sharing and attributes of real files,
// and the user's regional settings.

#include "main_window/times_file.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/datetime_text.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/utf8.h"
#include "platform/windows/runtime_formats.h"
#include "tests/support/format_presets.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <windows.h>

namespace {

// A handle of "another program" on a file.
class THeldFile {
public:
    THeldFile(const char* name, DWORD access, DWORD share)
        : handle_(CreateFileA(name, access, share, nullptr, OPEN_EXISTING, 0, nullptr)),
          error_(GetLastError()) {}
    ~THeldFile() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD Error() const { return error_; }

private:
    HANDLE handle_;
    DWORD error_;
};

std::string Message(const std::function<void()>& step) {
    try {
        step();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

class WindowsTimesFileTest : public testing::Test {
protected:
    TTempDirectory dir_;
    TFormatSettingsScope formats_{RussianNoLeadingZero()};
    const std::string original_ = "7:45:00\r\n23:30:00\r\n";
    void SetUp() override { WriteFileBytes("Times.dyx", original_); }
};

TEST_F(WindowsTimesFileTest, AReaderLetsOthersReadButNotWrite) {
    TTextFileReader reader("Times.dyx");
    EXPECT_TRUE(THeldFile("Times.dyx", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).Opened());
    THeldFile writer("Times.dyx", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(writer.Opened());
    EXPECT_EQ(writer.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST_F(WindowsTimesFileTest, AFileLockedByAnotherProgramFailsWithItsCode) {
    THeldFile other("Times.dyx", GENERIC_READ, 0);
    ASSERT_TRUE(other.Opened());
    EXPECT_EQ(Message([] { ReadTimesFile([](TDateTime) {}, [](TDateTime) {}); }), "I/O error 32");
    EXPECT_EQ(Message([] { WriteTimesFile(0.25, 0.5); }), "I/O error 32");
}

TEST_F(WindowsTimesFileTest, AReaderWithoutDeleteSharingGetsTheFileRewrittenInPlace) {
    {
        THeldFile reader("Times.dyx", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(reader.Opened());
        EXPECT_EQ(Message([] { WriteTimesFile(0.25, 0.5); }), "");
    }
    EXPECT_EQ(ReadFileBytes("Times.dyx"), "6:00:00\r\n12:00:00\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(WindowsTimesFileTest, AReadOnlyFileRefusesTheCloseAndStays) {
    ASSERT_TRUE(SetFileAttributesA("Times.dyx", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Message([] { WriteTimesFile(0.25, 0.5); }), "File access denied");
    SetFileAttributesA("Times.dyx", FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFileBytes("Times.dyx"), original_);
    WriteTimesFile(0.25, 0.5);
    EXPECT_EQ(ReadFileBytes("Times.dyx"), "6:00:00\r\n12:00:00\r\n");
}

TEST(WindowsFormats, TheUsersSettingsReadBackTheirOwnTimes) {
    TFormatSettingsScope scope(FormatSettingsFromLocale());
    EXPECT_FALSE(FormatSettings().TimeSeparator.empty());
    for (int minute = 0; minute < 1440; minute += 7) {
        const TDateTime t = EncodeTime(minute / 60, minute % 60, 30, 0);
        ASSERT_EQ(StrToTime(TimeToStr(t)), t) << TimeToStr(t);
    }
}

bool WellFormedUtf8(const std::string& text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = NextUtf8Character(text, pos);
        if (c >= 0xDC80 && c <= 0xDCFF)
            return false;
    }
    return true;
}

// Locales whose markers lie outside any one ANSI code page: the texts come
// through whole as UTF-8, and the times survive the times file.
TEST(WindowsFormats, OtherLocalesMarkersComeAsUtf8AndTimesSurviveTheFile) {
    const struct {
        unsigned long lcid;
        const char* name;
    } locales[] = {{0x0408, "el-GR"}, {0x0804, "zh-CN"}, {0x0411, "ja-JP"}, {0x0412, "ko-KR"},
                   {0x0C01, "ar-EG"}, {0x0439, "hi-IN"}, {0x0C0C, "fr-CA"}, {0x0419, "ru-RU"}};
    TTempDirectory dir;
    for (const auto& l : locales) {
        SCOPED_TRACE(l.name);
        const TFormatSettings fs = FormatSettingsOfLocale(l.lcid);
        EXPECT_TRUE(WellFormedUtf8(fs.TimeAMString)) << fs.TimeAMString;
        EXPECT_TRUE(WellFormedUtf8(fs.TimePMString)) << fs.TimePMString;
        EXPECT_TRUE(WellFormedUtf8(fs.TimeSeparator)) << fs.TimeSeparator;
        TFormatSettingsScope scope(fs);
        for (int s = 0; s < 86400; s += 3607) {
            const TDateTime wake = EncodeTime(s / 3600, s / 60 % 60, s % 60, 0);
            ASSERT_EQ(StrToTime(TimeToStr(wake)), wake) << TimeToStr(wake);
            WriteTimesFile(wake, 0.5);
            std::optional<TDateTime> read;
            ASSERT_NO_THROW(ReadTimesFile([&](TDateTime t) { read = t; }, [](TDateTime) {}))
                << ReadFileBytes("Times.dyx");
            EXPECT_EQ(read, wake) << ReadFileBytes("Times.dyx");
        }
    }
    // Greek markers are Greek letters, not the question marks of a code page.
    const TFormatSettings greek = FormatSettingsOfLocale(0x0408);
    EXPECT_GE(static_cast<unsigned char>(greek.TimePMString[0]), 0x80) << greek.TimePMString;
    EXPECT_EQ(greek.TimePMString.find('?'), std::string::npos);
}

} // namespace
