#pragma once
// What the box says when the playlist of a wake-up could not be played: that
// it could not, why, and what helps.

#include "platform/framework/desktop.h"

#include <string>

// Empty for a request that was handed over.
std::string PlaylistFailureText(const TOpenResult& result);
