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

// Windows does not promise that a timer wakes a machine from Modern Standby;
// from hibernation it does, and the program's own sleep hibernates where it
// can. Whole sentences each, as a translator needs them.
std::string ModernStandby(const TWakeSupport& support) {
    if (support.HibernationOff)
        return "Компьютер засыпает в современном режиме ожидания, из которого система не обещает "
               "будить его по таймеру, а спящий режим (гибернация) на нём выключен, поэтому и "
               "программа переводит его в ждущий режим. Чтобы он просыпался, включите спящий "
               "режим: выполните «powercfg /hibernate on» в командной строке от имени "
               "администратора.";
    return "Компьютер засыпает в современном режиме ожидания, из которого система не обещает "
           "будить его по таймеру. Из спящего режима он проснется, а в спящий режим его переводят "
           "и кнопка программы, и засыпание в назначенное время.";
}

} // namespace

std::string WakeWarningText(const TWakeSupport& support) {
    const bool obstacle =
        support.Obstacle != TWakeObstacle::None || !support.Standby || !support.Hibernation;
    if (!obstacle && !support.ModernStandby)
        return {};
    const std::string trailer = "\nБудильник включен и сработает, если компьютер не будет спать.";
    if (!obstacle)
        return "Компьютер может не проснуться в назначенное время из ждущего режима.\n" +
               ModernStandby(support) + trailer;
    std::string text =
        "Компьютер не проснется в назначенное время" + Which(support) + ".\n" + Fix(support);
    if (support.ModernStandby)
        text += "\n" + ModernStandby(support);
    return text + trailer;
}
