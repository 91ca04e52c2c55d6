#include "platform/runtime/formats.h"

TFormatSettings& FormatSettings() {
    // Until the program loads the user's settings: a plain 24-hour format.
    static TFormatSettings settings{true, ":", false, false, "AM", "PM", "dd/MM/yyyy", '.', '.'};
    return settings;
}

void LoadFormatSettings() {
    FormatSettings() = FormatSettingsFromLocale();
}
