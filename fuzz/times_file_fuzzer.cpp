// The times file as the program finds it: any bytes in "Times.dyx" in the
// current directory. The line reader must agree with the line rules (LF or
// CR LF ends a line, a lone CR is dropped, Ctrl-Z ends the content) across
// its buffer's boundaries, and reading the file either gives both times of
// day, wake first, or fails with the conversion error of its first bad line.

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

void CheckReader(const std::vector<std::string>& lines, std::size_t maxLength) {
    TTextFileReader reader(FileName);
    // One line more than the content has: beyond the end a line reads empty.
    for (std::size_t i = 0; i <= lines.size(); ++i) {
        const std::string expected = i < lines.size() ? lines[i].substr(0, maxLength) : "";
        const std::string got = reader.ReadLine(maxLength);
        if (got != expected)
            Fail("line read differs", got + "' expected '" + expected);
    }
    reader.Close();
}

std::optional<TDateTime> Convert(const std::string& text, std::string& error) {
    try {
        return StrToTime(text);
    } catch (const EConvertError& e) {
        error = e.Message();
        return std::nullopt;
    }
}

void CheckTimesFile(const std::vector<std::string>& lines) {
    const std::string wakeLine = lines.size() > 0 ? lines[0].substr(0, LineLength) : "";
    const std::string sleepLine = lines.size() > 1 ? lines[1].substr(0, LineLength) : "";
    std::string expectedError;
    const std::optional<TDateTime> wake = Convert(wakeLine, expectedError);
    const std::optional<TDateTime> sleep = wake ? Convert(sleepLine, expectedError) : std::nullopt;

    std::optional<TDateTime> gotWake, gotSleep;
    std::string error;
    try {
        ReadTimesFile([&](TDateTime t) { gotWake = t; },
                      [&](TDateTime t) {
                          if (!gotWake)
                              Fail("sleep time set before the wake time", sleepLine);
                          gotSleep = t;
                      });
    } catch (const EConvertError& e) {
        error = e.Message();
    }
    if (gotWake != wake || gotSleep != sleep || error != expectedError)
        Fail("times file read differs", wakeLine + "' / '" + sleepLine);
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
    CheckReader(lines, LineLength);
    CheckReader(lines, std::string::npos);
    // Under the current settings, as the program reads the file at start; a
    // few of the format cases (the conversions have their own target).
    const std::vector<TFormatSettings>& cases = FuzzFormatCases();
    TFormatSettings& current = FormatSettings();
    const TFormatSettings saved = current;
    for (std::size_t i = 0; i < cases.size(); i += 4) {
        current = cases[i];
        CheckTimesFile(lines);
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
