#pragma once
// TDateTime: days since 30 December 1899 00:00 local time. The whole part,
// truncated toward zero, is the date; the fraction is the time of day.

#include <cstdint>
#include <functional>

using TDateTime = double;
using TDate = TDateTime;
using TTime = TDateTime;

constexpr double MSecsPerDay = 86400000.0;
constexpr double MinsPerDay = 1440.0;
