// The times file as the program finds it: any bytes in "Times.dyx" in the
// current directory. The line reader must agree with the line rules (LF or
// CR LF ends a line, a lone CR is dropped, Ctrl-Z ends the content) across
// its buffer's boundaries and cut a long line without losing its start, and
// reading the file either gives both times of day, wake first, or fails
// with the conversion error of its first bad line.

#include "fuzz/format_cases.h"
#include "fuzz/fuzz_directory.h"
#include "main_window/times_file.h"
#include "platform/runtime/datetime_text.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/formats.h"
#include "platform/runtime/text_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const FileName = "Times.dyx";
constexpr std::size_t LineLength = 8;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: '%s'\n", what, detail.c_str());
    std::abort();
}

// The lines of the content, whole, by the line rules.
std::vector<std::string> ModelLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (const char c : bytes) {
        if (c == 26)
            break;
        open = true;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
        } else if (c != '\r') {
            line += c;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

// Reads the lines with the reader and checks each against the whole line:
// the line as it is when it is short, else a cut of it that holds at least
// maxLength bytes (characters take one byte or more) and at most 4 per
// character. Gives the lines read.
std::vector<std::string> CheckReader(const std::vector<std::string>& lines, std::size_t maxLength) {
    TTextFileReader reader(FileName);
    std::vector<std::string> read;
    // One line more than the content has, and two at least: beyond the end a
    // line reads empty.
    for (std::size_t i = 0; i <= lines.size() || i < 2; ++i) {
        const std::string whole = i < lines.size() ? lines[i] : "";
        const std::string got = reader.ReadLine(maxLength);
        const bool fits = whole.size() <= maxLength;
        if (fits ? got != whole
                 : got.size() < maxLength || got.size() / 4 > maxLength ||
                       whole.compare(0, got.size(), got) != 0)
            Fail("line read differs", got + "' from '" + whole);
        read.push_back(got);
    }
    reader.Close();
    return read;
}

// The program reads the wake line, then the sleep line: a line that is a
// time under the current settings gives that time, wake first; a line that
// fails ends the reading with the conversion error that names it (unless a
// form the file may also hold reads it: then it is a time of day).
void CheckTimesFile(const std::vector<std::string>& read) {
    std::optional<TDateTime> gotWake, gotSleep;
    std::string error;
    try {
        ReadTimesFile([&](TDateTime t) { gotWake = t; },
                      [&](TDateTime t) {
                          if (!gotWake)
                              Fail("sleep time set before the wake time", read[1]);
                          gotSleep = t;
                      });
    } catch (const EConvertError& e) {
        error = e.Message();
    }
    const std::optional<TDateTime>* got[] = {&gotWake, &gotSleep};
    for (int i = 0; i < 2; ++i) {
        const std::string& line = read[i];
        std::optional<TDateTime> expected;
        try {
            expected = StrToTime(line);
        } catch (const EConvertError&) {
        }
        bool agrees;
        if (expected)
            agrees = *got[i] == expected;
        else if (*got[i])
            agrees = **got[i] >= 0.0 && **got[i] < 1.0;
        else
            agrees = error == "'" + line + "' is not a valid time";
        if (!agrees)
            Fail("times file read differs", line + "' error '" + error);
        if (!*got[i])
            return;
    }
    if (!error.empty())
        Fail("times file read failed after both lines", error);
}

// The file lives in a directory of its own, current only while an input
// runs, so that libFuzzer's own relative paths keep their meaning.
std::string directory;
int home = -1;

void RemoveDirectory() {
    if (chdir(directory.c_str()) == 0) {
        std::remove(FileName);
        if (chdir("/") == 0)
            rmdir(directory.c_str());
    }
}

void RunInput(const std::string& bytes) {
    {
        std::FILE* file = std::fopen(FileName, "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            std::fclose(file) != 0)
            Fail("cannot write the fixture", FileName);
    }
    const std::vector<std::string> lines = ModelLines(bytes);
    const std::vector<std::string> read = CheckReader(lines, LineLength);
    CheckReader(lines, std::string::npos);
    // Under the current settings, as the program reads the file at start; a
    // few of the format cases (the conversions have their own target).
    const std::vector<TFormatSettings>& cases = FuzzFormatCases();
    TFormatSettings& current = FormatSettings();
    const TFormatSettings saved = current;
    for (std::size_t i = 0; i < cases.size(); i += 4) {
        current = cases[i];
        CheckTimesFile(read);
    }
    current = saved;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0) {
        std::perror("current directory");
        std::abort();
    }
    directory = MakeFuzzDirectory();
    std::atexit(RemoveDirectory);
    FuzzFormatCases();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (chdir(directory.c_str()) != 0)
        Fail("cannot enter", directory);
    RunInput(std::string(reinterpret_cast<const char*>(data), size));
    if (fchdir(home) != 0)
        Fail("cannot return from", directory);
    return 0;
}
