#include "main_window/sleep_button.h"

#include "main_window/translation.h"

namespace {

// Whole sentences each, as a translator needs them.
std::string Why(TNoSleepReason reason) {
    switch (reason) {
    case TNoSleepReason::ModernStandby:
        return Tr("Он засыпает в современном режиме ожидания, в который программа перевести его "
                  "не может, а спящий режим (гибернация) на нём выключен. Чтобы программа могла "
                  "его усыпить, включите спящий режим: выполните «powercfg /hibernate on» и "
                  "«powercfg /hibernate /type full» в командной строке от имени администратора.");
    case TNoSleepReason::PasswordAsked:
        return Tr("Система запросила бы для этого пароль, а программа переводит компьютер в сон "
                  "без участия пользователя.");
    case TNoSleepReason::NotPermitted:
        return Tr("Система не разрешает этому пользователю переводить компьютер в сон.");
    case TNoSleepReason::NoSleepState:
        break;
    }
    return Tr("У него нет ни ждущего, ни спящего режима, или они выключены.");
}

} // namespace

TSleepButtonTexts SleepButtonTexts(TSleepKind sleep, const TSleepButtonTexts& stored) {
    switch (sleep) {
    case TSleepKind::Hibernate:
        break;
    case TSleepKind::Standby:
        return {Tr("2-Ждущий режим; Пр-Запуск плейлиста"), Tr("Ждущий режим (двойной щелчок)")};
    case TSleepKind::None:
        return {Tr("2-Сон недоступен: почему; Пр-Запуск плейлиста"),
                Tr("Сон недоступен (двойной щелчок: почему)")};
    }
    return stored;
}

std::string NoSleepText(TNoSleepReason reason) {
    return std::string(Tr("Компьютер нельзя перевести в сон из программы.")) + "\n" + Why(reason);
}
