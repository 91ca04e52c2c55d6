#include "main_window/wake_warning.h"

#include "main_window/translation.h"

namespace {

// Which sleep the machine will not come back from.
std::string Which(const TWakeSupport& support) {
    if (!support.Standby && !support.Hibernation)
        return Tr(" ни из ждущего, ни из спящего режима");
    if (!support.Hibernation)
        return Tr(" из спящего режима");
    if (!support.Standby)
        return Tr(" из ждущего режима");
    // The setting refuses on the other power source only.
    return support.RefusedOnBattery ? Tr(", если будет работать от батареи")
                                    : Tr(", если будет работать от сети");
}

std::string Sources(const TWakeSupport& support) {
    if (support.RefusedOnMains && support.RefusedOnBattery)
        return Tr("и при питании от сети, и от батареи");
    return support.RefusedOnBattery ? Tr("при питании от батареи") : Tr("при питании от сети");
}

// What stands in the way and what the user can do, in words that need no
// manual.
std::string Fix(const TWakeSupport& support) {
    switch (support.Obstacle) {
    case TWakeObstacle::None:
        break;
    case TWakeObstacle::NoWakeClock:
        return Tr("У этого компьютера нет часов, которые могут его разбудить.");
    case TWakeObstacle::NoSleepHook:
        return support.Standby
                   ? Tr("Чтобы он просыпался и из спящего режима, установите пакет zornik.")
                   : Tr("Чтобы он просыпался, установите пакет zornik.");
    case TWakeObstacle::HookCannotSeeMoment:
        return Tr("Программа запущена не в обычном сеансе пользователя, и служба пробуждения не "
                  "видит время будильника. Запустите программу после обычного входа в систему, "
                  "от своего имени.");
    case TWakeObstacle::ResumeUnsupported:
        return Tr("Система не поддерживает пробуждение по таймеру.");
    case TWakeObstacle::WakeTimersDisallowed:
        return Tr("Таймеры пробуждения запрещены в настройках электропитания ") + Sources(support) +
               Tr(". Разрешите их: Панель управления → Электропитание → Настройка схемы "
                  "электропитания → Изменить дополнительные параметры питания → Сон → Разрешить "
                  "таймеры пробуждения → «Включить» (значение «Только важные таймеры пробуждения» "
                  "будильник не разбудит).");
    }
    return {};
}

} // namespace

std::string WakeWarningText(const TWakeSupport& support) {
    if (support.Obstacle == TWakeObstacle::None && support.Standby && support.Hibernation)
        return {};
    return Tr("Компьютер не проснется в назначенное время") + Which(support) + ".\n" +
           Fix(support) + "\n" +
           Tr("Будильник включен и сработает, если компьютер не будет спать.");
}
