#pragma once
// How long before a wake moment a sleep must begin for the clock's alarm to
// be set to that moment: the time the machine takes to go down. An alarm
// falling due before the machine is down either cuts the sleep short or is
// spent, and the machine then sleeps with no alarm at all; a moment closer
// than this is armed this long after the sleep begins instead, late rather
// than never.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TSleepKind {
    Suspend, // to RAM: only the tasks and the devices to stop
    Image,   // hibernation or hybrid sleep: an image of the memory to write first
};

// The sleep systemd runs the hook for: its second argument ("suspend",
// "hibernate", "hybrid-sleep", "suspend-then-hibernate") and, for the last,
// SYSTEMD_SLEEP_ACTION, which names the step under way ("suspend",
// "hibernate", "suspend-after-failed-hibernate"). Anything unknown counts as
// writing an image, the longer way down.
TSleepKind SleepKindOf(std::string_view operation, std::string_view action);

// What the size of a hibernation image follows, in bytes; nothing where the
// machine does not say.
struct TMemoryFigures {
    std::optional<int64_t> imageSize; // <sysfs>/power/image_size: the size the kernel aims at
    std::optional<int64_t> used;      // memory in use, page cache included
    std::optional<int64_t> cache;     // the page cache, which the kernel may drop instead
    std::optional<int64_t> total;     // all the memory: no image is larger
};

// Reads <sysfs>/power/image_size, the nodes' meminfo under
// <sysfs>/devices/system/node (a kernel without NUMA has none) and the
// memory's total from <proc>/meminfo.
TMemoryFigures ReadMemoryFigures(const std::string& sysfsRoot, const std::string& procRoot);

// The margin for a sleep of `kind` on a machine with `memory`, in seconds.
int64_t SleepMarginSeconds(TSleepKind kind, const TMemoryFigures& memory);
