#include "main_window/wake_warning.h"

namespace {

// Which sleep the machine will not come back from.
std::string Which(const TWakeSupport& support) {
    if (!support.Standby && !support.Hibernation)
        return " ни из ждущего, ни из спящего режима";
    if (!support.Hibernation)
        return " из спящего режима";
    if (!support.Standby)
        return " из ждущего режима";
    // The setting refuses on the other power source only.
    return support.RefusedOnBattery ? ", если будет работать от батареи"
                                    : ", если будет работать от сети";
}

std::string Sources(const TWakeSupport& support) {
    if (support.RefusedOnMains && support.RefusedOnBattery)
        return "и при питании от сети, и от батареи";
    return support.RefusedOnBattery ? "при питании от батареи" : "при питании от сети";
}

// What stands in the way and what the user can do, in words that need no
// manual.
std::string Fix(const TWakeSupport& support) {
    switch (support.Obstacle) {
    case TWakeObstacle::None:
        break;
    case TWakeObstacle::NoWakeClock:
        return "У этого компьютера нет часов, которые могут его разбудить.";
    case TWakeObstacle::NoSleepHook:
        return support.Standby ? "Чтобы он просыпался и из спящего режима, установите пакет zornik."
                               : "Чтобы он просыпался, установите пакет zornik.";
    case TWakeObstacle::HookCannotSeeMoment:
        return "Программа запущена не в обычном сеансе пользователя, и служба пробуждения не "
               "видит время будильника. Запустите программу после обычного входа в систему, "
               "от своего имени.";
    case TWakeObstacle::WakeDirectoryRefused:
        return "Программа не может передать назначенное время службе пробуждения: папка zornik "
               "в каталоге сеанса принадлежит другому пользователю (так бывает после запуска "
               "программы от имени администратора) или не является папкой. Удалите эту папку "
               "или выйдите из системы и войдите снова.";
    case TWakeObstacle::ResumeUnsupported:
        return "Система не поддерживает пробуждение по таймеру.";
    case TWakeObstacle::WakeTimersDisallowed:
        return "Таймеры пробуждения запрещены в настройках электропитания " + Sources(support) +
               ". Разрешите их: Панель управления → Электропитание → Настройка схемы "
               "электропитания → Изменить дополнительные параметры питания → Сон → Разрешить "
               "таймеры пробуждения → «Включить» (значение «Только важные таймеры пробуждения» "
               "будильник не разбудит).";
    }
    return {};
}

} // namespace

std::string WakeWarningText(const TWakeSupport& support) {
    if (support.Obstacle == TWakeObstacle::None && support.Standby && support.Hibernation)
        return {};
    return "Компьютер не проснется в назначенное время" + Which(support) + ".\n" + Fix(support) +
           "\nБудильник включен и сработает, если компьютер не будет спать.";
}
