#pragma once
// The line `zornik --check-wake` shows about the sound: the output the alarm
// plays on, its volume, whether it is muted, and what the wake-up will do.

#include "check_wake/wake_check.h"
#include "platform/framework/sound_output.h"

#include <optional>

// Unknown where no sound server or endpoint answers (`now` is none).
TCheckLine SoundCheckLine(const std::optional<TOutputState>& now);
