#include "sleep_hook/sleep_margin.h"
#include "sleep_hook/sysfs_text.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace {

// Stopping the tasks and the devices for a suspend: well under a second on
// most machines, a few on a slow one.
constexpr int64_t SuspendSeconds = 5;
// Before an image is written: the tasks frozen (the freezer gives up after
// 20 s) and memory freed to make room for the image.
constexpr int64_t ImagePrepareSeconds = 20;
// The image is compressed as it is written; a slow disk (a hard disk, a USB
// stick) still takes in 50 MB of memory a second.
constexpr int64_t ImageBytesPerSecond = 50'000'000;
// Where the machine says nothing of its memory: an image of 2 GB.
constexpr int64_t UnknownImageBytes = 2'000'000'000;

std::optional<int64_t> Add(std::optional<int64_t> sum, std::optional<int64_t> value) {
    if (!value)
        return sum;
    return sum.value_or(0) + *value;
}

// The node's "Node <n> <name>: <kilobytes> kB" lines.
void ReadNodeMeminfo(const std::string& path, TMemoryFigures& figures) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string node, number, name, kilobytes;
        if (!(words >> node >> number >> name >> kilobytes))
            continue;
        const auto value = ParseCount(kilobytes);
        if (!value || *value > INT64_MAX / 1024)
            continue;
        if (name == "MemUsed:")
            figures.used = Add(figures.used, *value * 1024);
        else if (name == "FilePages:")
            figures.cache = Add(figures.cache, *value * 1024);
    }
}

// The "MemTotal: <kilobytes> kB" line of /proc/meminfo.
std::optional<int64_t> ReadMemTotal(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name, kilobytes;
        if (!(words >> name >> kilobytes) || name != "MemTotal:")
            continue;
        const auto value = ParseCount(kilobytes);
        if (value && *value <= INT64_MAX / 1024)
            return *value * 1024;
    }
    return std::nullopt;
}

} // namespace

TSleepKind SleepKindOf(std::string_view operation, std::string_view action) {
    if (operation == "suspend")
        return TSleepKind::Suspend;
    if (operation == "suspend-then-hibernate" &&
        (action == "suspend" || action == "suspend-after-failed-hibernate"))
        return TSleepKind::Suspend;
    return TSleepKind::Image;
}

TMemoryFigures ReadMemoryFigures(const std::string& sysfsRoot, const std::string& procRoot) {
    TMemoryFigures figures;
    figures.total = ReadMemTotal(procRoot + "/meminfo");
    if (const auto text = ReadAttribute(sysfsRoot + "/power/image_size"))
        figures.imageSize = ParseCount(*text);
    const std::string nodes = sysfsRoot + "/devices/system/node";
    if (DIR* listing = ::opendir(nodes.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name.size() > 4 && name.substr(0, 4) == "node" && ParseCount(name.substr(4)))
                ReadNodeMeminfo(nodes + "/" + entry->d_name + "/meminfo", figures);
        }
        ::closedir(listing);
    }
    return figures;
}

int64_t SleepMarginSeconds(TSleepKind kind, const TMemoryFigures& memory) {
    if (kind == TSleepKind::Suspend)
        return SuspendSeconds;
    // The kernel shrinks the memory in use towards image_size, dropping the
    // page cache and swapping the rest out; what it cannot drop is written,
    // to swap or in the image, and never more than the memory in use.
    int64_t written = UnknownImageBytes;
    if (memory.used) {
        const int64_t kept = *memory.used - std::min(memory.cache.value_or(0), *memory.used);
        written = std::min(*memory.used, std::max(memory.imageSize.value_or(0), kept));
    } else if (memory.imageSize) {
        written = *memory.imageSize;
    }
    if (memory.total)
        written = std::min(written, *memory.total);
    return ImagePrepareSeconds + written / ImageBytesPerSecond +
           (written % ImageBytesPerSecond != 0 ? 1 : 0);
}
