#pragma once
// What the hibernate button says for the sleep it can give the machine: its
// hint, its name for screen readers, and where no sleep can be had, the box
// that says why.

#include "platform/kernel/power.h"

#include <string>

struct TSleepButtonTexts {
    std::string Hint;
    std::string Name;
};

// The button's texts for `sleep`; for hibernation, the stored ones.
TSleepButtonTexts SleepButtonTexts(TSleepKind sleep, const TSleepButtonTexts& stored);

// The box shown for a double click or a scheduled sleep on a machine that a
// program cannot put to sleep.
std::string NoSleepText(TNoSleepReason reason);
