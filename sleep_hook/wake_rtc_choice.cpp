#include "sleep_hook/wake_rtc_choice.h"
#include "sleep_hook/sysfs_text.h"

#include <dirent.h>
#include <unistd.h>
#include <vector>

bool IsRtcName(const std::string& name) {
    if (name.size() <= 3 || name.size() > 12 || name.compare(0, 3, "rtc") != 0)
        return false;
    for (size_t i = 3; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

std::optional<std::string> FindWakeRtc(const std::string& sysfsRoot) {
    const std::string classDir = sysfsRoot + "/class/rtc";
    DIR* listing = ::opendir(classDir.c_str());
    if (!listing)
        return std::nullopt;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string dir = classDir + "/" + name;
        if (IsRtcName(name) && ::access((dir + "/wakealarm").c_str(), F_OK) == 0 &&
            ReadAttribute(dir + "/device/power/wakeup") == "enabled")
            candidates.push_back(name);
    }
    ::closedir(listing);
    if (candidates.empty())
        return std::nullopt;
    for (const auto& name : candidates)
        if (ReadAttribute(classDir + "/" + name + "/hctosys") == "1")
            return name;
    auto number = [](const std::string& name) { return std::stoul(name.substr(3)); };
    std::string best = candidates.front();
    for (const auto& name : candidates)
        if (number(name) < number(best))
            best = name;
    return best;
}
