// The Windows program until its window back end lands: a console program
// that keeps the times file. It reads "Times.dyx" in the current directory
// as the window does at start, shows the two times or the error, and writes
// them back as the window does when it closes.

#include "main_window/times_file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/datetime_text.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/formats.h"

#include <cstdio>
#include <string>

namespace {

// As the error box shows it: a full stop is added unless the message already
// ends in one (or in a character that sorts before it).
std::string ErrorText(const std::string& message) {
    if (!message.empty() && message.back() > '.')
        return message + ".";
    return message;
}

} // namespace

int main() {
    LoadFormatSettings();
    // The pickers start at the current moment; the file replaces their times.
    TDateTime wake = Now();
    TDateTime sleep = wake;
    int status = 0;
    try {
        ReadTimesFile([&](TDateTime t) { wake = t; }, [&](TDateTime t) { sleep = t; });
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", ErrorText(e.Message()).c_str());
        status = 1;
    }
    std::printf("%s\n%s\n", TimeToStr(wake).c_str(), TimeToStr(sleep).c_str());
    try {
        WriteTimesFile(wake, sleep);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", ErrorText(e.Message()).c_str());
        status = 1;
    }
    return status;
}
