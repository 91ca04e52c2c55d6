#include "fuzz/format_cases.h"

#include "tests/support/format_presets.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// Chinese 12-hour clock: marker first, no blank inside the hour separator.
TFormatSettings MultiByteMarkerFirst() {
    return {false, "时", true, true, "上午", "下午", "yyyy/M/d", '/', '.'};
}

// Greek 12-hour clock, marker after.
TFormatSettings MultiByteMarkerAfter() {
    return {false, ":", true, false, "πμ", "μμ", "d/M/yyyy", '/', ','};
}

// Korean 24-hour clock: a multi-byte separator that ends with a blank.
TFormatSettings MultiByteSeparator() {
    return {true, "시 ", false, false, "오전", "오후", "yyyy. MM. dd", '.', '.'};
}

std::vector<TFormatSettings> Build() {
    std::vector<TFormatSettings> cases{RussianNoLeadingZero(),  RussianLeadingZero(),
                                       TwelveHourMarkerAfter(), TwelveHourMarkerFirst(),
                                       MultiByteMarkerFirst(),  MultiByteMarkerAfter(),
                                       MultiByteSeparator()};
    for (const char* name : {"ru_RU.UTF-8", "en_US.UTF-8", "zh_CN.UTF-8", "ja_JP.UTF-8",
                             "ko_KR.UTF-8", "el_GR.UTF-8", "ar_EG.UTF-8"}) {
        // A locale that is not installed would silently read as "C".
        locale_t probe = newlocale(LC_ALL_MASK, name, nullptr);
        if (probe == nullptr)
            continue;
        freelocale(probe);
        setenv("LC_ALL", name, 1);
        cases.push_back(FormatSettingsFromLocale());
    }
    unsetenv("LC_ALL");
    return cases;
}

} // namespace

const std::vector<TFormatSettings>& FuzzFormatCases() {
    static const std::vector<TFormatSettings> cases = Build();
    return cases;
}
