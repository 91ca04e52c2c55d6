#include "main_window/sleep_button.h"

#include "main_window/translation.h"

namespace {

// Whole sentences each, as a translator needs them.
std::string Why(TNoSleepReason reason) {
    switch (reason) {
    case TNoSleepReason::ModernStandby:
        return Tr("Он засыпает в современном режиме ожидания (Modern Standby), в который программа "
                  "перевести его не может, а гибернация на нём выключена. Чтобы программа могла "
                  "перевести его в гибернацию, выполните от имени администратора: powercfg "
                  "/hibernate on и powercfg /hibernate /type full.");
    case TNoSleepReason::PasswordAsked:
        return Tr("Для этого система требует пароль, а программа не может его ввести.");
    case TNoSleepReason::NotPermitted:
        return Tr("Система не разрешает этому пользователю переводить компьютер в сон.");
    case TNoSleepReason::NoSleepState:
        break;
    }
    return Tr("У него нет ни сна (ждущего режима), ни гибернации, или они выключены.");
}

} // namespace

TSleepButtonTexts SleepButtonTexts(TSleepKind sleep, const TSleepButtonTexts& stored) {
    switch (sleep) {
    case TSleepKind::Hibernate:
        break;
    case TSleepKind::Standby:
        return {Tr("2-Сон (ждущий режим); Пр-Запуск плейлиста"),
                Tr("Сон, ждущий режим (двойной щелчок)")};
    case TSleepKind::None:
        return {Tr("2-Сон недоступен: почему; Пр-Запуск плейлиста"),
                Tr("Сон недоступен (двойной щелчок: почему)")};
    }
    return stored;
}

std::string NoSleepText(TNoSleepReason reason) {
    return std::string(Tr("Компьютер нельзя перевести в сон из программы.")) + "\n" + Why(reason);
}
