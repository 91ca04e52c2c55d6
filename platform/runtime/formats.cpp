#include "platform/runtime/formats.h"

TFormatSettings& FormatSettings() {
    // Until the program loads the user's settings: a plain 24-hour format.
    static TFormatSettings settings{true, ":", false, false, "AM", "PM", "dd/MM/yyyy", '.', '.'};
    return settings;
}

void LoadFormatSettings() {
    FormatSettings() = FormatSettingsFromLocale();
}

TFormatSettings TwentyFourHourForm(TFormatSettings settings) {
    settings.HourLeadingZero = true;
    settings.TimeSeparator = ":";
    settings.TwelveHour = false;
    settings.MarkerFirst = false;
    return settings;
}
