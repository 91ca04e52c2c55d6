#pragma once
// The regional formats the fuzz targets read their inputs under: the tests'
// presets, two hand-made formats with multi-byte markers and separators, and
// the formats of those of a few locales that this machine has installed.

#include "platform/runtime/formats.h"

#include <vector>

const std::vector<TFormatSettings>& FuzzFormatCases();
