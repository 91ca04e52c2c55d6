#pragma once
// The small text attributes of sysfs, as the hook reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A small attribute's text without its line feed, or nothing. A link is not
// followed.
std::optional<std::string> ReadAttribute(const std::string& path);

// A whole non-negative decimal number, or nothing.
std::optional<int64_t> ParseCount(std::string_view text);
