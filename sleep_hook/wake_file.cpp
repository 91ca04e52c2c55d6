#include "sleep_hook/wake_file.h"

namespace {

constexpr int64_t MaxLeadSeconds = 366 * 86400;

} // namespace

TWakeFile ParseWakeFile(std::string_view contents, int64_t now) {
    // A line feed anywhere but at the end: more than one line, however long.
    const size_t feed = contents.find('\n');
    if (feed != std::string_view::npos && feed + 1 < contents.size())
        return {TWakeFileVerdict::MoreThanOneLine, 0};
    if (contents.size() > WakeFileMaxBytes)
        return {TWakeFileVerdict::TooLong, 0};
    if (feed != std::string_view::npos)
        contents.remove_suffix(1);
    if (contents.empty())
        return {TWakeFileVerdict::NotDecimal, 0};
    // The present is never before 1970. Any moment past the horizon is
    // rejected, so digits stop counting once the value is beyond it: no
    // overflow, whatever the length.
    now = now < 0 ? 0 : now;
    const int64_t horizon = now > INT64_MAX - MaxLeadSeconds ? INT64_MAX : now + MaxLeadSeconds;
    int64_t moment = 0;
    bool beyond = false;
    for (char c : contents) {
        if (c < '0' || c > '9')
            return {TWakeFileVerdict::NotDecimal, 0};
        const int digit = c - '0';
        if (beyond || moment > (horizon - digit) / 10)
            beyond = true;
        else
            moment = moment * 10 + digit;
    }
    if (beyond)
        return {TWakeFileVerdict::TooFarAhead, 0};
    if (moment <= now)
        return {TWakeFileVerdict::Past, 0};
    return {TWakeFileVerdict::Valid, moment};
}

const char* DescribeWakeFileVerdict(TWakeFileVerdict verdict) {
    switch (verdict) {
    case TWakeFileVerdict::Valid:
        return "valid";
    case TWakeFileVerdict::TooLong:
        return "longer than one line";
    case TWakeFileVerdict::MoreThanOneLine:
        return "more than one line";
    case TWakeFileVerdict::NotDecimal:
        return "not a decimal number";
    case TWakeFileVerdict::Past:
        return "a moment in the past";
    case TWakeFileVerdict::TooFarAhead:
        return "more than 366 days ahead";
    }
    return "unknown";
}
