#include "platform/runtime/exceptions.h"
#include "platform/runtime/os_error.h"
#include "platform/runtime/text_file.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing::ElementsAre;

namespace {

std::vector<std::string> ReadLines(const std::string& content, int count) {
    WriteFileBytes("lines.txt", content);
    TTextFileReader reader("lines.txt");
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(reader.ReadLine(8));
    reader.Close();
    return lines;
}

std::vector<std::string> DirectoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int InOutCode(const std::function<void()>& step) {
    try {
        step();
    } catch (const EInOutError& e) {
        return e.ErrorCode();
    }
    return 0;
}

class TextFileTest : public testing::Test {
protected:
    ~TextFileTest() override { SetTextFileWriteFailureForTesting(0); }
    TTempDirectory dir_;
};

TEST_F(TextFileTest, LineEndsAtLfOrCrLf) {
    EXPECT_THAT(ReadLines("7:45:00\r\n23:30:00\r\n", 3), ElementsAre("7:45:00", "23:30:00", ""));
    EXPECT_THAT(ReadLines("7:45:00\n23:30:00\n", 3), ElementsAre("7:45:00", "23:30:00", ""));
    EXPECT_THAT(ReadLines("\n\r\nx", 3), ElementsAre("", "", "x"));
}

TEST_F(TextFileTest, LoneCrIsDropped) {
    EXPECT_THAT(ReadLines("7:4\r5\r\n\r8\n", 2), ElementsAre("7:45", "8"));
}

TEST_F(TextFileTest, CtrlZEndsTheContent) {
    EXPECT_THAT(ReadLines("7:45\x1a:00\r\n23:30:00\r\n", 2), ElementsAre("7:45", ""));
    EXPECT_THAT(ReadLines("\x1a\r\n1\r\n", 2), ElementsAre("", ""));
}

TEST_F(TextFileTest, KeepsEightCharactersAndSkipsTheRestOfTheLine) {
    EXPECT_THAT(ReadLines("123456789012\r\nabcdefghi\nxy", 3),
                ElementsAre("12345678", "abcdefgh", "xy"));
    // A line longer than the buffer, with its CR LF across a buffer boundary.
    EXPECT_THAT(ReadLines(std::string(127, 'x') + "\r\nnext\r\n", 2),
                ElementsAre("xxxxxxxx", "next"));
    EXPECT_THAT(ReadLines(std::string(100000, '7'), 2), ElementsAre("77777777", ""));
}

TEST_F(TextFileTest, EightCharactersCountUtf8Characters) {
    // 时 is 3 bytes, 😀 4; a stray byte or a cut sequence counts as one character.
    EXPECT_THAT(ReadLines("07时45时00\r\n下午 7:45:00 PM\r\n", 2),
                ElementsAre("07时45时00", "下午 7:45:"));
    std::string faces;
    for (int i = 0; i < 10; ++i)
        faces += "😀";
    EXPECT_THAT(ReadLines(faces + "\n", 1), ElementsAre(faces.substr(0, 32)));
#ifndef _WIN32
    // Not UTF-8 on a system without an ANSI code page: kept as it is.
    EXPECT_THAT(ReadLines("\xff\xfe"
                          "1234567\n\xe6\x97"
                          "abcdefgh\n",
                          2),
                ElementsAre("\xff\xfe"
                            "123456",
                            "\xe6\x97"
                            "abcdef"));
#endif
}

// The file was written in the ANSI code page on Windows before it became
// UTF-8 there: a line that is not UTF-8 is read through that code page. A
// UTF-8 line cut inside a character at the byte limit is still UTF-8.
TEST_F(TextFileTest, ALineThatIsNotUtf8IsReadInTheAnsiCodePage) {
    std::string faces;
    for (int i = 0; i < 10; ++i)
        faces += "😀";
    EXPECT_THAT(ReadLines("x" + faces + "\n", 1), ElementsAre("x" + faces.substr(0, 28)));
#ifdef _WIN32
    // 0xE9 0xF2: "йт" in Windows-1251, "éò" in Windows-1252.
    const std::string ansi = "\xe9\xf2 7:45";
    switch (GetACP()) {
    case 1251:
        EXPECT_THAT(ReadLines(ansi + "\r\n", 1), ElementsAre("йт 7:45"));
        break;
    case 1252:
        EXPECT_THAT(ReadLines(ansi + "\r\n", 1), ElementsAre("éò 7:45"));
        break;
    default:
        GTEST_SKIP() << "no case for the ANSI code page " << GetACP();
    }
#endif
}

TEST_F(TextFileTest, PastTheEndReadsEmptyAndBytesAreKeptAsTheyAre) {
    EXPECT_THAT(ReadLines("", 2), ElementsAre("", ""));
    EXPECT_THAT(ReadLines("no line end", 2), ElementsAre("no line ", ""));
    EXPECT_THAT(ReadLines(std::string("a\0b\n", 4), 1), ElementsAre(std::string("a\0b", 3)));
#ifndef _WIN32
    EXPECT_THAT(ReadLines(std::string("a\0b\xff\n", 5), 1),
                ElementsAre(std::string("a\0b\xff", 4)));
#endif
}

TEST_F(TextFileTest, OpeningForReadingFailsWithTheSystemsCode) {
    EXPECT_EQ(InOutCode([] { TTextFileReader("missing.txt"); }), 2);
    EXPECT_EQ(InOutCode([] { TTextFileReader("no-such-dir/file.txt"); }), 3);
    fs::create_directory("folder");
    EXPECT_EQ(InOutCode([] { TTextFileReader("folder"); }), 5);
    try {
        TTextFileReader reader("missing.txt");
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "File not found");
    }
}

TEST_F(TextFileTest, WriterReplacesTheFileWithCrLfLines) {
    WriteFileBytes("out.txt", "old content that is longer\r\n");
    TTextFileWriter writer("out.txt");
    writer.WriteLine("7:45:00");
    writer.WriteLine("");
    // Many lines: the 128-byte buffer fills and is flushed several times.
    std::string expected = "7:45:00\r\n\r\n";
    for (int i = 0; i < 100; ++i) {
        writer.WriteLine("line " + std::to_string(i));
        expected += "line " + std::to_string(i) + "\r\n";
    }
    // Until the commit the old file is there, whole.
    EXPECT_EQ(ReadFileBytes("out.txt"), "old content that is longer\r\n");
    writer.Commit();
    EXPECT_EQ(ReadFileBytes("out.txt"), expected);
    EXPECT_THAT(DirectoryEntries(), ElementsAre("out.txt"));
}

TEST_F(TextFileTest, WriterCreatesAMissingFile) {
    {
        TTextFileWriter writer("new.txt");
        writer.WriteLine("x");
        writer.Commit();
    }
    EXPECT_EQ(ReadFileBytes("new.txt"), "x\r\n");
}

TEST_F(TextFileTest, AnUncommittedWriterLeavesTheOldFileAndNoTemporaryFile) {
    WriteFileBytes("out.txt", "old\r\n");
    {
        TTextFileWriter writer("out.txt");
        writer.WriteLine("new");
        EXPECT_TRUE(fs::exists(writer.TemporaryName()));
    }
    EXPECT_EQ(ReadFileBytes("out.txt"), "old\r\n");
    EXPECT_THAT(DirectoryEntries(), ElementsAre("out.txt"));
}

TEST_F(TextFileTest, AFailedWriteLeavesTheOldFile) {
    WriteFileBytes("out.txt", "old\r\n");
    SetTextFileWriteFailureForTesting(112);
    try {
        TTextFileWriter writer("out.txt");
        writer.WriteLine("new");
        writer.Commit();
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 112);
        EXPECT_EQ(e.Message(), "I/O error 112");
    }
    EXPECT_EQ(ReadFileBytes("out.txt"), "old\r\n");
    EXPECT_THAT(DirectoryEntries(), ElementsAre("out.txt"));
}

TEST_F(TextFileTest, WriterFailsWhereTheFileCannotBeCreated) {
    fs::create_directory("folder");
    EXPECT_EQ(InOutCode([] { TTextFileWriter("folder"); }), 5);
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_EQ(InOutCode([] { TTextFileWriter("no-such-dir/file.txt"); }), 3);
    EXPECT_THAT(DirectoryEntries(), ElementsAre("folder"));
}

TEST_F(TextFileTest, WriterStepsAsideFromALeftoverTemporaryFile) {
    WriteFileBytes("out.txt", "old\r\n");
    std::string firstTemp;
    {
        TTextFileWriter probe("out.txt");
        firstTemp = probe.TemporaryName();
    }
    // Temporary names end in "-<count>.tmp": occupy the next one.
    const std::size_t dash = firstTemp.rfind('-');
    const int count = std::stoi(firstTemp.substr(dash + 1));
    const std::string nextTemp = firstTemp.substr(0, dash + 1) + std::to_string(count + 1) + ".tmp";
    WriteFileBytes(nextTemp, "leftover");
    {
        TTextFileWriter writer("out.txt");
        EXPECT_NE(writer.TemporaryName(), nextTemp);
        writer.WriteLine("new");
        writer.Commit();
    }
    EXPECT_EQ(ReadFileBytes("out.txt"), "new\r\n");
    // Once written, the file has no leftover of an earlier process of that pid.
    EXPECT_FALSE(fs::exists(nextTemp));
}

// A file with a second name stays one file: rewritten where it is, both
// names show the new lines.
TEST_F(TextFileTest, AFileWithSeveralNamesIsRewrittenInPlace) {
    WriteFileBytes("out.txt", "old content\r\n");
    fs::create_hard_link("out.txt", "link.txt");
    TTextFileWriter writer("out.txt");
    EXPECT_EQ(writer.TemporaryName(), "");
    writer.WriteLine("new");
    writer.Commit();
    EXPECT_EQ(ReadFileBytes("out.txt"), "new\r\n");
    EXPECT_EQ(ReadFileBytes("link.txt"), "new\r\n");
}

// What a writer killed midway left beside the file goes at the next
// successful write: only temporary names of this file, of no running
// process, and files of this user's.
TEST_F(TextFileTest, ASuccessfulWriteRemovesTheLeftoversOfKilledWriters) {
#ifdef _WIN32
    const std::string own = std::to_string(_getpid());
#else
    const std::string own = std::to_string(getpid());
#endif
    // No process has this pid: pids stay far below it.
    const std::string gone = "2147483646";
    struct Leftover {
        std::string name;
        bool removed;
    };
    std::vector<Leftover> leftovers = {
        {"out.txt." + gone + "-3.tmp", true},
        {"out.txt." + own + "-9999.tmp", true},
        {"out.txt.x-1.tmp", false},
        {"out.txt." + gone + ".tmp", false},
        {"out.txt." + gone + "-1.tmp.bak", false},
        {"other.txt." + gone + "-1.tmp", false},
    };
#ifndef _WIN32
    // A running process's file may be in the middle of its write.
    leftovers.push_back({"out.txt." + std::to_string(getppid()) + "-1.tmp", false});
#endif
    WriteFileBytes("out.txt", "old\r\n");
    for (const Leftover& leftover : leftovers)
        WriteFileBytes(leftover.name, "leftover");
    fs::create_directory("out.txt." + gone + "-4.tmp");
#ifndef _WIN32
    // Another user's file is not ours to remove, even where we could.
    const std::string othersFile = "out.txt." + gone + "-5.tmp";
    WriteFileBytes(othersFile, "leftover");
    const bool asRoot = geteuid() == 0 && chown(othersFile.c_str(), 12345, 12345) == 0;
#endif

    // A failed write removes nothing.
    SetTextFileWriteFailureForTesting(112);
    EXPECT_EQ(InOutCode([] {
                  TTextFileWriter writer("out.txt");
                  writer.WriteLine("new");
                  writer.Commit();
              }),
              112);
    EXPECT_TRUE(fs::exists(leftovers[0].name));

    TTextFileWriter writer("out.txt");
    writer.WriteLine("new");
    writer.Commit();
    EXPECT_EQ(ReadFileBytes("out.txt"), "new\r\n");
    for (const Leftover& leftover : leftovers)
        EXPECT_EQ(fs::exists(leftover.name), !leftover.removed) << leftover.name;
    EXPECT_TRUE(fs::is_directory("out.txt." + gone + "-4.tmp"));
#ifndef _WIN32
    if (asRoot) {
        EXPECT_TRUE(fs::exists(othersFile));
    }
#endif
}

} // namespace
