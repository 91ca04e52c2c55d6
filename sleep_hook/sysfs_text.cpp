#include "sleep_hook/sysfs_text.h"
#include "sleep_hook/unique_fd.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

std::optional<std::string> ReadAttribute(const std::string& path) {
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    char buffer[64];
    ssize_t got;
    do
        got = ::read(fd.Get(), buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::nullopt;
    std::string text(buffer, static_cast<size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::optional<int64_t> ParseCount(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}
