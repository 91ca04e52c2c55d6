#include "platform/kernel/wake_facts.h"

std::optional<std::map<std::string, std::string>> ParseLastSleep(const std::string& text) {
    std::map<std::string, std::string> values;
    size_t start = 0;
    bool anyLine = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0) {
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
            anyLine = true;
        }
        start = end + 1;
    }
    if (!anyLine)
        return std::nullopt;
    return values;
}
