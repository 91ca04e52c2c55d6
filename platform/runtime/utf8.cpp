#include "platform/runtime/utf8.h"

namespace {

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

char32_t NextUtf8Character(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t c = 0, least = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    }
    if (length == 0 || text.size() - pos < length) {
        ++pos;
        return 0xDC00 + lead;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(b)) {
            ++pos;
            return 0xDC00 + lead;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++pos;
        return 0xDC00 + lead;
    }
    pos += length;
    return c;
}

bool IsUtf8(std::string_view text, bool cut) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = NextUtf8Character(text, pos);
        if (c < 0xDC00 || c > 0xDCFF)
            continue;
        if (!cut)
            return false;
        const auto lead = static_cast<unsigned char>(text[start]);
        const std::size_t length = lead > 0xF4    ? 0
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC2 ? 2
                                                  : 0;
        if (length <= text.size() - start)
            return false;
        for (std::size_t i = start + 1; i < text.size(); ++i)
            if (!IsContinuation(static_cast<unsigned char>(text[i])))
                return false;
        return true;
    }
    return true;
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        NextUtf8Character(text, pos);
    return count;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        NextUtf8Character(text, pos);
    return text.substr(0, pos);
}
