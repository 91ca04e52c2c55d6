#include "tests/support/format_presets.h"

TFormatSettings RussianNoLeadingZero() {
    return {false, ":", false, false, "", "", "dd.MM.yyyy", '.', ','};
}

TFormatSettings RussianLeadingZero() {
    TFormatSettings fs = RussianNoLeadingZero();
    fs.HourLeadingZero = true;
    return fs;
}

TFormatSettings TwelveHourMarkerAfter() {
    return {false, ":", true, false, "AM", "PM", "M/d/yyyy", '/', '.'};
}

TFormatSettings TwelveHourMarkerFirst() {
    return {false, ":", true, true, "AM", "PM", "yyyy-MM-dd", '-', '.'};
}
