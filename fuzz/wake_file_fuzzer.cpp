// A wake moment's text: any bytes. The verdict must be the one the rules
// give, worked out here on wide integers at present moments up to the ends
// of the range, and the hook's reading of a real entry in the wake service's
// directory must take the moment only from an entry judged valid as a whole.

#include "fuzz/fuzz_directory.h"
#include "sleep_hook/wake_entries.h"
#include "sleep_hook/wake_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr int64_t MaxLeadSeconds = 366 * 86400;

[[noreturn]] void Fail(const char* what, std::string_view contents, int64_t now) {
    std::fprintf(stderr, "%s: '%.*s' at %lld\n", what, static_cast<int>(contents.size()),
                 contents.data(), static_cast<long long>(now));
    std::abort();
}

// The rules, one after the other: one line, one line feed at most at its
// end, at most WakeFileMaxBytes, decimal digits only, after the present (a
// present before 1970 counts as 1970), at most 366 days after it.
TWakeFile Judge(std::string_view contents, int64_t now) {
    const size_t feed = contents.find('\n');
    if (feed != std::string_view::npos && feed + 1 != contents.size())
        return {TWakeFileVerdict::MoreThanOneLine, 0};
    if (contents.size() > WakeFileMaxBytes)
        return {TWakeFileVerdict::TooLong, 0};
    if (feed != std::string_view::npos)
        contents.remove_suffix(1);
    if (contents.empty())
        return {TWakeFileVerdict::NotDecimal, 0};
    __int128 moment = 0;
    for (char c : contents) {
        if (c < '0' || c > '9')
            return {TWakeFileVerdict::NotDecimal, 0};
        moment = moment * 10 + (c - '0');
    }
    const __int128 present = now < 0 ? 0 : now;
    if (moment <= present)
        return {TWakeFileVerdict::Past, 0};
    // A moment that 64 bits cannot hold is beyond any horizon.
    if (moment > present + MaxLeadSeconds || moment > INT64_MAX)
        return {TWakeFileVerdict::TooFarAhead, 0};
    return {TWakeFileVerdict::Valid, static_cast<int64_t>(moment)};
}

// A wake service directory with one user's entry, as the hook reads it.
std::string root, wakePath;
constexpr int64_t Present = 1800000000; // January 2027

void RemoveRoot() {
    unlink(wakePath.c_str());
    rmdir(root.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The hook logs every file it sets aside; the fuzzer's inputs stay out of
    // the system log.
    setlogmask(LOG_MASK(LOG_EMERG));
    root = MakeFuzzDirectory();
    chmod(root.c_str(), 0700);
    wakePath = root + "/" + std::to_string(getuid());
    std::atexit(RemoveRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    for (const int64_t now :
         {INT64_MIN, int64_t{-1}, int64_t{0}, Present, INT64_MAX - MaxLeadSeconds,
          INT64_MAX - MaxLeadSeconds + 1, INT64_MAX}) {
        const TWakeFile got = ParseWakeFile(contents, now);
        const TWakeFile expected = Judge(contents, now);
        if (got.verdict != expected.verdict ||
            (got.verdict == TWakeFileVerdict::Valid && got.moment != expected.moment))
            Fail("verdict differs", contents, now);
    }

    const int fd = open(wakePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0)
        Fail("cannot write the fixture", wakePath, 0);
    const TWakeFile expected = Judge(contents, Present);
    // A valid moment is read, and nothing else.
    const TUniqueFd dir = OpenWakeServiceDirectory(root);
    const std::optional<TWakeSource> read = EarliestWakeEntry(dir.Get(), Present);
    const bool wanted = expected.verdict == TWakeFileVerdict::Valid;
    if (read.has_value() != wanted ||
        (read && (read->moment != expected.moment || read->uid != getuid())))
        Fail("moment read differs", contents, Present);
    return 0;
}
