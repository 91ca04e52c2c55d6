#include "main_window/wake_warning.h"

#include "main_window/translation.h"

namespace {

// Which sleep the machine will not come back from.
std::string Which(const TWakeSupport& support) {
    if (!support.Standby && !support.Hibernation)
        return Tr(" ни из сна, ни из гибернации");
    if (!support.Hibernation)
        return Tr(" из гибернации");
    if (!support.Standby)
        return Tr(" из сна (ждущего режима)");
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
        return support.Standby ? Tr("Чтобы он просыпался и из гибернации, установите пакет zornik.")
                               : Tr("Чтобы он просыпался, установите пакет zornik.");
    case TWakeObstacle::NoWakeService:
        return Tr("Служба пробуждения пакета zornik не отвечает: программа запущена не из "
                  "установленного пакета или система не запускает его службы, и время "
                  "будильника передать некому. Запустите программу, установленную из этого "
                  "пакета.");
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

// Windows does not promise that a timer wakes a machine from Modern Standby;
// from hibernation it does, and the program's own sleep hibernates where it
// can. Whole sentences each, as a translator needs them.
std::string ModernStandby(const TWakeSupport& support) {
    if (support.HibernationOff)
        return Tr("Компьютер засыпает в современном режиме ожидания (Modern Standby), в который "
                  "программа перевести его не может и из которого таймер может его не разбудить. "
                  "Гибернация на нём выключена, поэтому программа не усыпляет его вовсе. Чтобы он "
                  "переходил в гибернацию и просыпался по будильнику, выполните от имени "
                  "администратора: powercfg /hibernate on и powercfg /hibernate /type full.");
    return Tr("Компьютер засыпает в современном режиме ожидания (Modern Standby), из которого "
              "таймер может его не разбудить. Из гибернации он проснётся, а в гибернацию его "
              "переводят и кнопка программы, и засыпание в назначенное время.");
}

} // namespace

std::string WakeObstacleText(const TWakeSupport& support) {
    return Fix(support);
}

std::string WakeWarningText(const TWakeSupport& support) {
    const bool obstacle =
        support.Obstacle != TWakeObstacle::None || !support.Standby || !support.Hibernation;
    if (!obstacle && !support.ModernStandby)
        return {};
    const std::string trailer =
        std::string("\n") + Tr("Будильник включен и сработает, если компьютер не будет спать.");
    if (!obstacle)
        return std::string(Tr(
                   "Компьютер может не проснуться в назначенное время из сна (ждущего режима).")) +
               "\n" + ModernStandby(support) + trailer;
    std::string text =
        Tr("Компьютер не проснётся в назначенное время") + Which(support) + ".\n" + Fix(support);
    if (support.ModernStandby)
        text += "\n" + ModernStandby(support);
    return text + trailer;
}
