#include "main_window/wake_warning.h"

namespace {

const char* const kPackageFix =
    "Установите пакет zornik или прочтите раздел «Waking on Linux» в README.";

std::string Which(const TWakeSupport& support) {
    if (!support.Standby && !support.Hibernation)
        return "ни из ждущего, ни из спящего режима";
    return support.Standby ? "из спящего режима" : "из ждущего режима";
}

std::string Fix(TWakeObstacle obstacle) {
    switch (obstacle) {
    case TWakeObstacle::None:
        break;
    case TWakeObstacle::NoWakeClock:
        return "У него нет часов, которые могут его разбудить (/sys/class/rtc/rtc0/wakealarm); "
               "см. раздел «Waking on Linux» в README.";
    case TWakeObstacle::NoPermission:
    case TWakeObstacle::NoSleepHook:
        return kPackageFix;
    case TWakeObstacle::ResumeUnsupported:
        return "Система не поддерживает пробуждение по таймеру.";
    case TWakeObstacle::WakeTimersDisallowed:
        return "Разрешите таймеры пробуждения в настройках электропитания.";
    }
    return {};
}

} // namespace

std::string WakeWarningText(const TWakeSupport& support) {
    if (support.Standby && support.Hibernation)
        return {};
    return "Компьютер не проснется в назначенное время " + Which(support) + ".\n" +
           Fix(support.Obstacle) +
           "\nБудильник включен и сработает, если компьютер не будет спать.";
}
