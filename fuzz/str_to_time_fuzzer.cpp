// StrToTime on any text under every format case: it either fails with the
// conversion error naming the text, or gives a time of day that TimeToStr
// writes and StrToTime reads back to the same second.

#include "fuzz/format_cases.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/datetime_text.h"
#include "platform/runtime/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text, const std::string& detail) {
    std::fprintf(stderr, "%s: '%s' -> '%s'\n", what, text.c_str(), detail.c_str());
    std::abort();
}

void Check(const std::string& text, const TFormatSettings& fs) {
    TDateTime value;
    try {
        value = StrToTime(text, fs);
    } catch (const EConvertError& e) {
        if (e.Message() != "'" + text + "' is not a valid time")
            Fail("wrong message", text, e.Message());
        return;
    }
    if (!(value >= 0.0 && value < 1.0))
        Fail("not a time of day", text, std::to_string(value));
    const TSystemTime st = DateTimeToSystemTime(value);
    const std::string written = TimeToStr(value, fs);
    TDateTime back;
    try {
        back = StrToTime(written, fs);
    } catch (const EConvertError&) {
        Fail("written text does not read back", text, written);
    }
    const TSystemTime bt = DateTimeToSystemTime(back);
    if (bt.Hour != st.Hour || bt.Minute != st.Minute || bt.Second != st.Second ||
        bt.Milliseconds != 0)
        Fail("written text reads back as another time", text, written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const TFormatSettings& fs : FuzzFormatCases())
        Check(text, fs);
    return 0;
}
