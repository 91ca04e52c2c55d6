#include "platform/runtime/utf8.h"

std::string AnsiToUtf8(std::string_view text) {
    // No ANSI code page here: the text files have always been UTF-8.
    return std::string(text);
}
