// The Windows back end of the runtime: sharing and attributes of real files,
// and the user's regional settings.

#include "main_window/times_file.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/datetime_text.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/text_file.h"
#include "tests/support/format_presets.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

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

} // namespace
