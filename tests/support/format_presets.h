#pragma once
// Regional formats for tests, and a guard that restores the current ones.

#include "platform/runtime/formats.h"

// h:mm:ss, dd.MM.yyyy, decimal comma.
TFormatSettings RussianNoLeadingZero();
// hh:mm:ss, dd.MM.yyyy, decimal comma.
TFormatSettings RussianLeadingZero();
// h:mm:ss AM, M/d/yyyy.
TFormatSettings TwelveHourMarkerAfter();
// AM h:mm:ss, yyyy-MM-dd.
TFormatSettings TwelveHourMarkerFirst();

// Sets FormatSettings() for the life of the guard.
class TFormatSettingsScope {
public:
    explicit TFormatSettingsScope(const TFormatSettings& settings) : saved_(FormatSettings()) {
        FormatSettings() = settings;
    }
    ~TFormatSettingsScope() { FormatSettings() = saved_; }
    TFormatSettingsScope(const TFormatSettingsScope&) = delete;
    TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

private:
    TFormatSettings saved_;
};
