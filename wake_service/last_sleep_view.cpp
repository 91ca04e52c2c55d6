#include "wake_service/last_sleep_view.h"

#include <map>
#include <sstream>

std::string LastSleepFor(const std::string& record, uid_t caller) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    if (keys.empty())
        return "";
    std::string result = keys["result"];
    const bool mine = keys["uid"] == std::to_string(caller);
    if (result == "armed" && !mine)
        result = "other";
    std::string text =
        "when=" + keys["when"] + "\nkind=" + keys["kind"] + "\nclock=" + keys["clock"] + "\n";
    text += "result=" + result + "\n";
    // A kept alarm was in the clock before the hook ran, for everyone to
    // read in sysfs; an armed one is told to its user only.
    if ((result == "armed" && mine) || result == "kept")
        text += "moment=" + keys["moment"] + "\n";
    if (result == "none" || result == "failed")
        text += "reason=" + keys["reason"] + "\n";
    return text;
}
