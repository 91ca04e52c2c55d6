// The Linux back end of the runtime: error codes, formats from the locale,
// and file behaviour that only exists here (links, pipes, size limits).

#include "main_window/times_file.h"
#include "platform/linux/runtime_formats.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/datetime_text.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/os_error.h"
#include "platform/runtime/text_file.h"
#include "tests/support/format_presets.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <locale.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Several errno values share one code, so the mapping can't be reversed: ENOTDIR, ENAMETOOLONG and
// ELOOP all give 3. The EFBIG row matters again below, where a write beyond the size limit must
// surface as "I/O error 112".
TEST(LinuxOsError, ErrnoMapsToWindowsCodes) {
    const std::pair<int, int> cases[] = {
        {ENOENT, 2},  {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},   {ENFILE, 4},
        {EACCES, 5},  {EPERM, 5},    {EISDIR, 5},       {EROFS, 19},  {ETXTBSY, 32}, {EBUSY, 32},
        {EEXIST, 80}, {ENOSPC, 112}, {EDQUOT, 112},     {EFBIG, 112}, {EIO, 1117},   {EINVAL, 1117},
    };
    for (const auto& [err, code] : cases)
        EXPECT_EQ(WindowsCodeFromErrno(err), code) << err;
}

// One row: the patterns put in, then the settings expected out. Rows are filled by position, so a
// field inserted in the middle shifts the values in every row.
struct TPatternCase {
    TLocalePatterns patterns;
    bool leadingZero;
    const char* separator;
    bool twelveHour;
    bool markerFirst;
    // "AM" is expected where the locale has no marker of its own, as in the ru_RU row.
    const char* am;
    const char* dateFormat;
    char dateSeparator;
    char decimal;
};

TEST(LinuxFormats, DerivedFromTheLocalesPatterns) {
    const TPatternCase cases[] = {
        // ru_RU
        {{"%T", "", "%d.%m.%Y", "", "", ","},
         true,
         ":",
         false,
         false,
         "AM",
         "dd.MM.yyyy",
         '.',
         ','},
        // en_US
        {{"%r", "%I:%M:%S %p", "%m/%d/%Y", "AM", "PM", "."},
         true,
         ":",
         true,
         false,
         "AM",
         "MM/dd/yyyy",
         '/',
         '.'},
        // no leading zeros, marker first, other separators
        {{"%p %l.%M.%S", "", "%-d-%-m-%y", "vorm.", "nachm.", "."},
         false,
         ".",
         true,
         true,
         "vorm.",
         "d-M-yy",
         '-',
         '.'},
        {{"%-H:%M:%S", "", "%e/%m/%Y", "", "", "."},
         false,
         ":",
         false,
         false,
         "AM",
         "d/MM/yyyy",
         '/',
         '.'},
        {{"%k h %M", "", "%F", "", "", "."},
         false,
         " h ",
         false,
         false,
         "AM",
         "yyyy-MM-dd",
         '-',
         '.'},
        // a zone name before or after the time is left out (ar_EG, hi_IN)
        {{"%Z %I:%M:%S %p", "", "%d.%m.%Y", "ص", "م", "."},
         true,
         ":",
         true,
         false,
         "ص",
         "dd.MM.yyyy",
         '.',
         '.'},
        {{"%-I:%M:%S %p %Z", "", "%d.%m.%Y", "पूर्वाह्न", "अपराह्न", "."},
         false,
         ":",
         true,
         false,
         "पूर्वाह्न",
         "dd.MM.yyyy",
         '.',
         '.'},
        // more than one separator can say (zh_CN, ko_KR), or none: hh:mm:ss
        {{"%H时%M分%S秒", "", "%d.%m.%Y", "上午", "下午", "."},
         true,
         ":",
         false,
         false,
         "上午",
         "dd.MM.yyyy",
         '.',
         '.'},
        {{"%p %-I시 %M분 %S초", "", "%d.%m.%Y", "오전", "오후", "."},
         true,
         ":",
         false,
         false,
         "오전",
         "dd.MM.yyyy",
         '.',
         '.'},
        {{"%H%M%S", "", "%d.%m.%Y", "", "", "."},
         true,
         ":",
         false,
         false,
         "AM",
         "dd.MM.yyyy",
         '.',
         '.'},
        // C
        {{"%H:%M:%S", "", "%m/%d/%y", "AM", "PM", "."},
         true,
         ":",
         false,
         false,
         "AM",
         "MM/dd/yy",
         '/',
         '.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patterns.timeFormat + " " + c.patterns.dateFormat);
        // This local hides the namespace alias fs until the end of the loop body.
        const TFormatSettings fs = FormatSettingsFromPatterns(c.patterns);
        EXPECT_EQ(fs.HourLeadingZero, c.leadingZero);
        EXPECT_EQ(fs.TimeSeparator, c.separator);
        EXPECT_EQ(fs.TwelveHour, c.twelveHour);
        EXPECT_EQ(fs.MarkerFirst, c.markerFirst);
        EXPECT_EQ(fs.TimeAMString, c.am);
        EXPECT_EQ(fs.ShortDateFormat, c.dateFormat);
        EXPECT_EQ(fs.DateSeparator, c.dateSeparator);
        EXPECT_EQ(fs.DecimalSeparator, c.decimal);
        // Whatever the pattern, the texts it gives read back.
        TFormatSettingsScope scope(fs);
        // 13 shares no factor with 60, so the 111 steps reach each minute of the hour and both
        // halves of the day. Step 61, for example, is minute 793, or 13:13:05. The fixed 5 seconds
        // test a one-digit value.
        for (int minute = 0; minute < 1440; minute += 13) {
            const TDateTime t = EncodeTime(minute / 60, minute % 60, 5, 0);
            // The comparison is exact: the parsed value must equal the encoded one with no
            // rounding difference. ASSERT ends the whole test at the first mismatch, so later rows
            // don't run either.
            ASSERT_EQ(StrToTime(TimeToStr(t)), t) << TimeToStr(t);
        }
    }
}

// Sets LC_ALL for the test; the formats are read from the environment.
class LocaleEnvironment {
public:
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. LC_ALL is the variable to set because it overrides LANG and the other LC_
    // variables.
    explicit LocaleEnvironment(const char* name) {
        if (const char* old = std::getenv("LC_ALL"))
            saved_ = old;
        setenv("LC_ALL", name, 1);
    }
    ~LocaleEnvironment() {
        if (saved_.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", saved_.c_str(), 1);
    }

private:
    // Empty stands for "was not set". A variable that was set but empty is unset afterwards, which
    // means the same to the locale lookup.
    std::string saved_;
};

// Asks the C library to load the locale as a separate object, so the process's current locale
// doesn't change. A null result means it can't be loaded; otherwise the object has to be freed
// here.
bool LocaleInstalled(const char* name) {
    locale_t loc = newlocale(LC_TIME_MASK, name, nullptr);
    if (loc == nullptr)
        return false;
    freelocale(loc);
    return true;
}

// Each case has its own block, so LC_ALL is back to its old value before the next case sets it.
TEST(LinuxFormats, FromTheEnvironmentsLocale) {
    {
        LocaleEnvironment env("C");
        const TFormatSettings fs = FormatSettingsFromLocale();
        EXPECT_FALSE(fs.TwelveHour);
        EXPECT_EQ(fs.ShortDateFormat, "MM/dd/yy");
    }
    {
        // Not installed anywhere: the C library's own fallback.
        LocaleEnvironment env("xx_XX.UTF-8");
        EXPECT_EQ(FormatSettingsFromLocale().ShortDateFormat, "MM/dd/yy");
    }
    if (LocaleInstalled("ru_RU.UTF-8")) {
        LocaleEnvironment env("ru_RU.UTF-8");
        const TFormatSettings fs = FormatSettingsFromLocale();
        EXPECT_FALSE(fs.TwelveHour);
        EXPECT_EQ(fs.TimeSeparator, ":");
        EXPECT_EQ(fs.ShortDateFormat, "dd.MM.yyyy");
        EXPECT_EQ(fs.DateSeparator, '.');
        EXPECT_EQ(fs.DecimalSeparator, ',');
    } else {
        // A printed note rather than GTEST_SKIP, which would leave the test and drop the en_US
        // case below.
        std::cout << "ru_RU.UTF-8 not installed: case skipped\n";
    }
    if (LocaleInstalled("en_US.UTF-8")) {
        LocaleEnvironment env("en_US.UTF-8");
        const TFormatSettings fs = FormatSettingsFromLocale();
        EXPECT_TRUE(fs.TwelveHour);
        EXPECT_FALSE(fs.MarkerFirst);
        EXPECT_EQ(fs.TimePMString, "PM");
        EXPECT_EQ(fs.ShortDateFormat, "MM/dd/yyyy");
    } else {
        std::cout << "en_US.UTF-8 not installed: case skipped\n";
    }
}

struct TLocaleCase {
    const char* locale;
    const char* evening; // TimeToStr of 19:45:05
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TLocaleCase. Failure output then shows the locale name instead of the raw bytes of the struct.
void PrintTo(const TLocaleCase& c, std::ostream* os) {
    *os << c.locale;
}

class LocaleRoundTrip : public testing::TestWithParam<TLocaleCase> {};

// Under the real locale: the times of day go through the times file and come
// back to the second, and the hints' texts read back too.
TEST_P(LocaleRoundTrip, TimesSurviveTheTimesFile) {
    const TLocaleCase& c = GetParam();
    if (!LocaleInstalled(c.locale))
        GTEST_SKIP() << c.locale << " not installed (scripts/setup.sh test generates it)";
    TTempDirectory dir;
    // The order matters: the environment has to name the locale before FormatSettingsFromLocale
    // reads it on the next line, and the scope then keeps those settings current for the writes
    // and reads below.
    LocaleEnvironment env(c.locale);
    TFormatSettingsScope scope(FormatSettingsFromLocale());
    EXPECT_EQ(TimeToStr(EncodeTime(19, 45, 5, 0)), c.evening);
    // A step is one hour and seven seconds, so 24 passes visit each hour once with changing
    // seconds. The last, s = 82961, gives wake 23:02:41 and sleep 00:57:41, as sleep runs
    // backwards from 23:59:00.
    for (int s = 0; s < 86400; s += 3607) {
        const TDateTime wake = EncodeTime(s / 3600, s / 60 % 60, s % 60, 0);
        const TDateTime sleep = EncodeTime(23 - s / 3600, 59 - s / 60 % 60, s % 60, 0);
        ASSERT_EQ(StrToTime(TimeToStr(wake)), wake) << TimeToStr(wake);
        WriteTimesFile(wake, sleep);
        // Optionals tell a callback that was not called from a time of midnight, which is the
        // first wake value. They are new in each pass, so a result can't carry over.
        std::optional<TDateTime> readWake, readSleep;
        ASSERT_NO_THROW(
            ReadTimesFile([&](TDateTime t) { readWake = t; }, [&](TDateTime t) { readSleep = t; }))
            << ReadFileBytes("Times.dyx");
        EXPECT_EQ(readWake, wake) << ReadFileBytes("Times.dyx");
        EXPECT_EQ(readSleep, sleep) << ReadFileBytes("Times.dyx");
    }
}

// Chinese, Japanese and Korean put different words between the parts (时 分 秒):
// more than one separator can say, so they take the 24-hour form hh:mm:ss.
INSTANTIATE_TEST_SUITE_P(RealLocales, LocaleRoundTrip,
                         testing::Values(TLocaleCase{"ru_RU.UTF-8", "19:45:05"},
                                         TLocaleCase{"en_US.UTF-8", "07:45:05 PM"},
                                         TLocaleCase{"zh_CN.UTF-8", "19:45:05"},
                                         TLocaleCase{"ja_JP.UTF-8", "19:45:05"},
                                         TLocaleCase{"ko_KR.UTF-8", "19:45:05"},
                                         TLocaleCase{"el_GR.UTF-8", "07:45:05 μμ"},
                                         TLocaleCase{"ar_EG.UTF-8", "07:45:05 م"},
                                         TLocaleCase{"hi_IN.UTF-8", "07:45:05 अपराह्न"},
                                         TLocaleCase{"fr_CA.UTF-8", "19:45:05"},
                                         TLocaleCase{"de_DE.UTF-8", "19:45:05"}),
                         [](const testing::TestParamInfo<TLocaleCase>& info) {
                             // Cuts "ru_RU.UTF-8" to "ru_RU", because test names may hold just
                             // letters, digits and underscores. The first five characters must
                             // therefore differ between the locales listed.
                             return std::string(info.param.locale).substr(0, 5);
                         });

// Each test gets its own temporary directory as the current one, which is why the plain name
// "Times.dyx" and the path "." work below. The fixed formats make the expected bytes independent
// of the machine's locale, with hours such as "7" unpadded.
class LinuxTimesFileTest : public testing::Test {
protected:
    TTempDirectory dir_;
    TFormatSettingsScope formats_{RussianNoLeadingZero()};
};

TEST_F(LinuxTimesFileTest, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    WriteFileBytes("Times.dyx", "7:45:00\r\n23:30:00\r\n");
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ kills the process. Ignored, it lets the write fail with EFBIG, which can
    // be reported as an error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Four bytes is less than the first line, "1:00:00" with its line end. Only the soft limit is
    // lowered, so the old value can be restored without privileges.
    tiny.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string message;
    try {
        WriteTimesFile(EncodeTime(1, 0, 0, 0), EncodeTime(2, 0, 0, 0));
    } catch (const EInOutError& e) {
        message = e.Message();
    }
    // The limit holds for the whole process, so it is lifted before the checks, whose reporting
    // may write files too.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "I/O error 112");
    EXPECT_EQ(ReadFileBytes("Times.dyx"), "7:45:00\r\n23:30:00\r\n");
    // One entry means the failed write left no temporary file beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(LinuxTimesFileTest, ALinkIsWrittenThroughAndKeptAndPermissionsStay) {
    WriteFileBytes("real.txt", "7:45:00\r\n23:30:00\r\n");
    fs::permissions("real.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.txt", "Times.dyx");
    WriteTimesFile(EncodeTime(6, 0, 0, 0), EncodeTime(22, 0, 0, 0));
    // Fails if the writer puts a new file in place of the link instead of changing the link's
    // target.
    EXPECT_TRUE(fs::is_symlink("Times.dyx"));
    EXPECT_EQ(ReadFileBytes("real.txt"), "6:00:00\r\n22:00:00\r\n");
    EXPECT_EQ(fs::status("real.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Turns the outcome of a step into text: the message of a thrown Exception, or "" when nothing was
// thrown. Exceptions of unrelated types pass through.
std::string Message(const std::function<void()>& step) {
    try {
        step();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

void ReadTimes() {
    ReadTimesFile([](TDateTime) {}, [](TDateTime) {});
}

// Times are fractions of a day: 0.25 is 6:00:00 and 0.5 is 12:00:00, the two lines in Written.
void WriteTimes() {
    WriteTimesFile(0.25, 0.5);
}

// Both texts are 19 bytes long, 9 for the first line and 10 for the second. The size limit in the
// last test is built on that length.
const char* const Original = "7:45:00\r\n23:30:00\r\n";
const char* const Written = "6:00:00\r\n12:00:00\r\n";

// Counts hidden names too, so a leftover temporary file shows up whatever it is called.
std::size_t EntryCount() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("."), fs::directory_iterator()));
}

TEST_F(LinuxTimesFileTest, APipeOrDeviceNamedLikeTheFileGivesOneMessageWithoutWaiting) {
    // A plain blocking open of a pipe waits for the other end, so code that opened it that way
    // would hang here rather than fail.
    ASSERT_EQ(mkfifo("Times.dyx", 0600), 0);
    EXPECT_EQ(Message(ReadTimes), "File access denied");
    EXPECT_EQ(Message(WriteTimes), "File access denied");
    fs::remove("Times.dyx");
    for (const char* device : {"/dev/null", "/dev/zero"}) {
        fs::create_symlink(device, "Times.dyx");
        EXPECT_EQ(Message(ReadTimes), "File access denied") << device;
        EXPECT_EQ(Message(WriteTimes), "File access denied") << device;
        // Removes the link itself, not the device it points to.
        fs::remove("Times.dyx");
    }
    EXPECT_EQ(EntryCount(), 0u);
}

// The permission checks, returning what went wrong ("" when all held).
std::string CheckReadOnlyRefusals() {
    // Findings are gathered as text because this may run in a child process, where a failed
    // GoogleTest check would not reach the parent's results.
    std::string result;
    WriteFileBytes("Times.dyx", Original);
    fs::permissions("Times.dyx", fs::perms::owner_read);
    // The directory is still writable here, so replacing the file would be possible; the read-only
    // mode must be respected all the same.
    if (const std::string m = Message(WriteTimes); m != "File access denied")
        result += "read-only file: '" + m + "'; ";
    if (ReadFileBytes("Times.dyx") != Original)
        result += "read-only file changed; ";
    // A writable file in a directory without write access is rewritten in place.
    fs::permissions("Times.dyx", fs::perms::owner_read | fs::perms::owner_write);
    // Read access lets EntryCount list the directory and execute access lets the file be reached
    // by name. Without write access no temporary file can be created.
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
    if (const std::string m = Message(WriteTimes); !m.empty())
        result += "read-only directory: '" + m + "'; ";
    if (ReadFileBytes("Times.dyx") != Written)
        result += "file in read-only directory not written; ";
    if (EntryCount() != 1)
        result += "read-only directory: other files; ";
    // ... but there is no file to create there.
    fs::permissions(".", fs::perms::owner_all);
    fs::remove("Times.dyx");
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
    if (const std::string m = Message(WriteTimes); m != "File access denied")
        result += "read-only directory, no file: '" + m + "'; ";
    // Needed for creating the next file and for clearing the directory afterwards.
    fs::permissions(".", fs::perms::owner_all);
    if (EntryCount() != 0)
        result += "read-only directory, no file: a file appeared; ";
    WriteFileBytes("Times.dyx", Original);
    fs::permissions("Times.dyx", fs::perms::none);
    if (const std::string m = Message(ReadTimes); m != "File access denied")
        result += "unreadable file: '" + m + "'; ";
    return result;
}

// Root passes every permission check; without these capabilities it does not.
bool DropFileCapabilities() {
    // Process 0 means the caller. Version 3 of the interface passes the sets as two 32-bit halves,
    // hence the array of two; the three capabilities cleared below all lie in the first.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // Clears the effective set, the one the kernel checks. The permitted set stays, so this is
    // enough for a test but isn't a permanent surrender.
    data[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    return syscall(SYS_capset, &header, data) == 0;
}

// Becomes the unprivileged user "nobody" for good (a child process only).
bool BecomeNobody() {
    // The user id has to go last: once it is no longer root, the process may not change its
    // groups. Setting the real, effective and saved ids together leaves no way back.
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
           setresuid(65534, 65534, 65534) == 0;
}

// Runs the check in a child process and returns what it reports.
std::string InChild(const std::function<std::string()>& check) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    // The child gets a copy of everything, including the current directory, so changes to its ids,
    // limits and signal handlers end with it.
    const pid_t child = fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        close(pipeFds[0]);
        const std::string result = check();
        ssize_t ignored = write(pipeFds[1], result.data(), result.size());
        (void)ignored;
        // _exit skips exit handlers and the flushing of buffered output copied by fork, which
        // would otherwise appear twice.
        _exit(0);
    }
    // While the parent holds a write end open, read can't report the end of the data and the loop
    // below would not finish.
    close(pipeFds[1]);
    std::string result;
    char buffer[256];
    // Reads to the end before waiting for the child. In the other order, a report larger than the
    // pipe's buffer would block the child and the parent with it.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Appended to the report, so a child killed before it wrote anything doesn't pass for one that
    // found nothing wrong.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result += "child ended abnormally";
    return result;
}

TEST_F(LinuxTimesFileTest, ReadOnlyFileRefusesTheCloseAndReadOnlyDirectoryIsWrittenInPlace) {
    // An ordinary user is already subject to the permission checks and needs no child process.
    if (geteuid() != 0) {
        EXPECT_EQ(CheckReadOnlyRefusals(), "");
        return;
    }
    // As root: in a child process that has given up its file capabilities.
    EXPECT_EQ(InChild([] {
                  return DropFileCapabilities() ? CheckReadOnlyRefusals()
                                                : "cannot drop capabilities";
              }),
              "");
}

std::string OwnerAndMode(const char* name) {
    struct stat st {};
    if (stat(name, &st) != 0)
        return "missing";
    char text[64];
    // The mask keeps the permission, set-id and sticky bits and drops the file type, giving text
    // such as "65534:65534 0640".
    snprintf(text, sizeof text, "%u:%u %04o", st.st_uid, st.st_gid, st.st_mode & 07777);
    return text;
}

TEST_F(LinuxTimesFileTest, AsRootTheFileKeepsItsUsersOwnerGroupAndMode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    WriteFileBytes("Times.dyx", Original);
    ASSERT_EQ(chown("Times.dyx", 65534, 65534), 0);
    ASSERT_EQ(chmod("Times.dyx", 0640), 0);
    // Runs as root, so a newly created replacement would belong to root unless its owner and group
    // were set to match.
    WriteTimes();
    EXPECT_EQ(ReadFileBytes("Times.dyx"), Written);
    EXPECT_EQ(OwnerAndMode("Times.dyx"), "65534:65534 0640");
    EXPECT_EQ(EntryCount(), 1u);
}

// As another user than the file's or the directory's: the file is written
// in place and keeps its owner; a failed write puts the old content back.
TEST_F(LinuxTimesFileTest, AUserWhoCannotReplaceTheFileRewritesItInPlace) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to set up files of two users and become one of them";
    // Three reasons not to replace the file: no new name can be made in the directory; a new file
    // would belong to the writer instead of root; a sticky directory lets just the owner of the
    // file or directory, or root, rename or delete it.
    struct {
        const char* name;
        uid_t fileOwner;
        fs::perms fileMode, directoryMode;
    } cases[] = {
        {"own file, directory of root without write access", 65534,
         fs::perms::owner_read | fs::perms::owner_write, fs::perms(0755)},
        {"root's file writable by all, writable directory", 0, fs::perms(0666), fs::perms(0777)},
        {"root's file writable by all, sticky directory", 0, fs::perms(0666), fs::perms(01777)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("Times.dyx", Original);
        ASSERT_EQ(chown("Times.dyx", c.fileOwner, c.fileOwner), 0);
        fs::permissions("Times.dyx", c.fileMode);
        fs::permissions(".", c.directoryMode);
        // Taken after the owner and modes are set, for example "0:0 0666" in the second case.
        const std::string before = OwnerAndMode("Times.dyx");
        EXPECT_EQ(
            InChild([] { return BecomeNobody() ? Message(WriteTimes) : "cannot become nobody"; }),
            "");
        EXPECT_EQ(ReadFileBytes("Times.dyx"), Written);
        EXPECT_EQ(OwnerAndMode("Times.dyx"), before);
        EXPECT_EQ(EntryCount(), 1u);
        // Longer lines than the old ones, beyond a file size limit: the
        // write fails and the old content comes back.
        WriteFileBytes("Times.dyx", Original);
        EXPECT_EQ(InChild([] {
                      if (!BecomeNobody())
                          return std::string("cannot become nobody");
                      std::signal(SIGXFSZ, SIG_IGN);
                      // The new text needs 20 bytes, 10 for "17:45:00" with its line end and 10
                      // for "12:00:00", one over the limit. The old 19 bytes just fit, so they can
                      // be put back under the same limit.
                      rlimit limit{19, 19};
                      setrlimit(RLIMIT_FSIZE, &limit);
                      return Message([] { WriteTimesFile(EncodeTime(17, 45, 0, 0), 0.5); });
                  }),
                  "I/O error 112");
        EXPECT_EQ(ReadFileBytes("Times.dyx"), Original);
        EXPECT_EQ(EntryCount(), 1u);
        // Opens the directory to its owner alone again before the next case or the final cleanup.
        fs::permissions(".", fs::perms(0700));
    }
}

} // namespace
