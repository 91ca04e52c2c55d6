#include "main_window/wake_check.h"
#include "main_window/translation.h"

#include <ctime>
#include <initializer_list>

namespace {

void Add(TWakeReport& report, TCheckMark mark, std::string text) {
    report.Lines.push_back({mark, std::move(text)});
}

TWakeVerdict VerdictOf(const TWakeReport& report) {
    bool unknown = false;
    for (const auto& line : report.Lines) {
        if (line.Mark == TCheckMark::Bad)
            return TWakeVerdict::CannotWake;
        unknown = unknown || line.Mark == TCheckMark::Unknown;
    }
    return unknown ? TWakeVerdict::CannotTell : TWakeVerdict::CanWake;
}

void AddClockLines(TWakeReport& report, const TLinuxWakeFacts& facts) {
    if (facts.Clocks.empty()) {
        Add(report, TCheckMark::Bad,
            Tr("Часы реального времени не найдены (/sys/class/rtc пуст): компьютер не "
               "проснётся сам. Так бывает в виртуальных машинах; на своём компьютере проверьте "
               "в настройках BIOS/UEFI, что пробуждение по часам не выключено."));
        return;
    }
    if (facts.WakeClock.empty()) {
        std::string list;
        std::string disabled;
        for (const auto& clock : facts.Clocks) {
            if (!list.empty())
                list += ", ";
            list += clock.Name + ": ";
            if (!clock.HasAlarm) {
                list += Tr("без будильника");
                continue;
            }
            list += FillIn(Tr("пробуждение «%1»"),
                           {clock.Wakeup.empty() ? std::string("-") : clock.Wakeup});
            if (disabled.empty() && clock.Wakeup == "disabled")
                disabled = clock.Name;
        }
        Add(report, TCheckMark::Bad,
            FillIn(Tr("Нет часов, которые могут разбудить компьютер (%1)."), {list}) +
                (disabled.empty()
                     ? std::string()
                     : " " + FillIn(Tr("Разрешите часам будить компьютер: echo enabled | sudo tee "
                                       "/sys/class/rtc/%1/device/power/wakeup"),
                                    {disabled})));
        return;
    }
    Add(report, TCheckMark::Good,
        FillIn(Tr("Часы пробуждения: %1 (есть будильник, пробуждение разрешено); их заводит "
                  "крючок сна."),
               {facts.WakeClock}));
    if (facts.PendingAlarm > facts.Now)
        Add(report, TCheckMark::Note,
            FillIn(Tr("В часах %1 уже стоит другой будильник, на %2: если он раньше будильника "
                      "Зорника, крючок сна оставит его, и компьютер проснётся в его время."),
                   {facts.WakeClock, LocalMomentText(facts.PendingAlarm)}));
    else
        Add(report, TCheckMark::Good,
            FillIn(Tr("Другого будильника в часах %1 нет."), {facts.WakeClock}));
}

void AddHookLine(TWakeReport& report, const TLinuxWakeFacts& facts) {
    const std::string& path = facts.HookPath;
    switch (facts.Hook) {
    case THookState::Installed:
        Add(report, TCheckMark::Good,
            FillIn(Tr("Крючок сна установлен: %1 (принадлежит root, исполняемый)."), {path}));
        return;
    case THookState::Missing:
        Add(report, TCheckMark::Bad,
            FillIn(Tr("Крючка сна нет (%1): перед сном часы никто не заведёт. Установите Зорник "
                      "из пакета .deb: крючок входит в него."),
                   {path}));
        return;
    case THookState::NotRegular:
        Add(report, TCheckMark::Bad,
            FillIn(Tr("Крючок сна %1 не обычный файл: переустановите пакет zornik."), {path}));
        return;
    case THookState::NotRoots:
    case THookState::WritableByOthers:
        Add(report, TCheckMark::Bad,
            FillIn(Tr("Крючок сна %1 принадлежит не root или доступен для записи другим: "
                      "переустановите пакет zornik."),
                   {path}));
        return;
    case THookState::NotExecutable:
        Add(report, TCheckMark::Bad,
            FillIn(Tr("Крючок сна %1 не исполняемый: sudo chmod 755 %1"), {path}));
        return;
    }
}

void AddSleepKindLine(TWakeReport& report, const TLinuxWakeFacts& facts) {
    const std::string& kinds = facts.MemSleep;
    if (kinds.empty()) {
        Add(report, TCheckMark::Unknown,
            Tr("Виды ждущего режима неизвестны (/sys/power/mem_sleep не читается)."));
        return;
    }
    const bool deep = kinds.find("deep") != std::string::npos;
    const bool deepChosen = kinds.find("[deep]") != std::string::npos;
    if (deepChosen) {
        Add(report, TCheckMark::Good,
            FillIn(Tr("Ждущий режим: %1; выбран deep (S3), из него компьютер будят часы."),
                   {kinds}));
    } else if (deep) {
        Add(report, TCheckMark::Note,
            FillIn(Tr("Ждущий режим: %1; выбран не deep. Если компьютер не проснётся, выберите "
                      "deep: параметр ядра mem_sleep_default=deep."),
                   {kinds}));
    } else if (facts.UseAcpiAlarm == "N") {
        Add(report, TCheckMark::Unknown,
            FillIn(Tr("Ждущий режим: только %1, а rtc_cmos.use_acpi_alarm=N: на многих таких "
                      "ноутбуках часы будят компьютер только с параметром ядра "
                      "rtc_cmos.use_acpi_alarm=1. Добавьте его в строку ядра (GRUB_CMDLINE_LINUX "
                      "в /etc/default/grub, затем sudo update-grub) и перезагрузитесь."),
                   {kinds}));
    } else {
        Add(report, TCheckMark::Note,
            FillIn(Tr("Ждущий режим: только %1: будят ли из него часы, зависит от прошивки."),
                   {kinds}));
    }
}

std::string CanText(const std::optional<std::string>& answer) {
    return answer ? *answer : std::string("?");
}

void AddLogindLine(TWakeReport& report, const TLinuxWakeFacts& facts) {
    if (!facts.CanSuspend) {
        Add(report, TCheckMark::Unknown,
            Tr("systemd-logind не отвечает на системной шине: неизвестно, может ли компьютер "
               "уснуть, а крючок сна запускает только systemd."));
        return;
    }
    const std::string both = FillIn(Tr("logind: ждущий режим — %1, спящий режим — %2."),
                                    {*facts.CanSuspend, CanText(facts.CanHibernate)});
    const auto& suspend = *facts.CanSuspend;
    if (suspend == "yes") {
        Add(report, TCheckMark::Good, both);
    } else if (suspend == "challenge") {
        Add(report, TCheckMark::Note,
            both + " " +
                Tr("«challenge»: для сна нужен пароль. Зорник просит уснуть без пароля (будильник "
                   "сна, --test-wake), и ему откажут; усыпляйте компьютер из меню рабочего стола "
                   "или разрешите это правилом polkit."));
    } else {
        Add(report, TCheckMark::Note,
            both + " " + Tr("Ждущий режим недоступен этому пользователю или этому компьютеру."));
    }
}

void AddClockTimeLine(TWakeReport& report, const TLinuxWakeFacts& facts) {
    switch (facts.ClockTime) {
    case TClockTimeScale::Utc:
        Add(report, TCheckMark::Good, Tr("Часы идут по UTC (/etc/adjtime)."));
        return;
    case TClockTimeScale::Local:
        Add(report, TCheckMark::Note,
            Tr("Часы идут по местному времени (/etc/adjtime: LOCAL). Крючок заводит их по их "
               "собственным показаниям; если будильник опаздывает на часы, переведите их на UTC: "
               "sudo timedatectl set-local-rtc 0."));
        return;
    case TClockTimeScale::Unknown:
        Add(report, TCheckMark::Note,
            Tr("В /etc/adjtime не сказано, UTC или местное время в часах."));
        return;
    }
}

void AddLastSleepLine(TWakeReport& report, const TLinuxWakeFacts& facts) {
    if (!facts.LastSleep) {
        Add(report, TCheckMark::Note,
            Tr("Крючок сна ещё не оставил записи о последнем сне (компьютер не засыпал с "
               "загрузки, или крючок не запускался)."));
        return;
    }
    const auto& r = *facts.LastSleep;
    const std::string head =
        FillIn(Tr("Последний сон (%1, %2):"), {RecordValue(r, "when"), RecordValue(r, "kind")});
    const std::string result = RecordValue(r, "result");
    if (result == "armed")
        Add(report, TCheckMark::Good,
            head + " " +
                FillIn(Tr("крючок завёл часы %1 на %2 (пользователь %3)."),
                       {RecordValue(r, "clock"), RecordValue(r, "moment"), RecordValue(r, "uid")}));
    else if (result == "kept")
        Add(report, TCheckMark::Good,
            head + " " +
                FillIn(Tr("крючок оставил в часах %1 уже стоявший будильник на %2."),
                       {RecordValue(r, "clock"), RecordValue(r, "moment")}));
    else if (result == "none")
        Add(report, TCheckMark::Note,
            head + " " + FillIn(Tr("крючок ничего не заводил: %1."), {RecordValue(r, "reason")}));
    else
        Add(report, TCheckMark::Bad,
            head + " " +
                FillIn(Tr("крючок не смог завести часы: %1. Подробности: journalctl -t "
                          "zornik-sleep-hook."),
                       {RecordValue(r, "reason")}));
}

const char* WakeTimerSetting(std::optional<unsigned> value) {
    if (!value)
        return Tr("неизвестно");
    switch (*value) {
    case 0:
        return Tr("выключены (0)");
    case 1:
        return Tr("включены (1)");
    case 2:
        return Tr("только важные (2)");
    }
    return Tr("неизвестно");
}

bool Refuses(std::optional<unsigned> value) {
    return value && (*value == 0 || *value == 2);
}

} // namespace

std::string FillIn(const char* pattern, std::initializer_list<std::string> values) {
    std::string text;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%' && p[1] >= '1' && p[1] <= '9' &&
            static_cast<size_t>(p[1] - '1') < values.size()) {
            text += *(values.begin() + (p[1] - '1'));
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

std::string RecordValue(const std::map<std::string, std::string>& record, const char* key) {
    const auto found = record.find(key);
    return found == record.end() ? std::string() : found->second;
}

std::string LocalMomentText(int64_t utcSeconds) {
    const std::time_t moment = static_cast<std::time_t>(utcSeconds);
    char text[32] = "";
    if (const std::tm* local = std::localtime(&moment))
        std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", local);
    return text;
}

TWakeReport JudgeLinuxWake(const TLinuxWakeFacts& facts) {
    TWakeReport report;
    AddClockLines(report, facts);
    AddHookLine(report, facts);
    if (facts.PublishedWhereHookLooks)
        Add(report, TCheckMark::Good,
            Tr("Момент пробуждения публикуется там, где его ищет крючок сна."));
    else
        Add(report, TCheckMark::Bad,
            Tr("Момент пробуждения не дойдёт до крючка сна: XDG_RUNTIME_DIR не "
               "/run/user/<ваш uid>. Запускайте Зорник в своём сеансе рабочего стола, не через "
               "sudo или su."));
    AddSleepKindLine(report, facts);
    AddLogindLine(report, facts);
    AddClockTimeLine(report, facts);
    AddLastSleepLine(report, facts);
    report.Verdict = VerdictOf(report);
    return report;
}

TWakeReport JudgeWindowsWake(const TWindowsWakeFacts& facts) {
    TWakeReport report;
    if (facts.ResumeUnsupported)
        Add(report, TCheckMark::Bad,
            Tr("Windows не поддерживает пробуждение по таймеру на этом компьютере "
               "(SetWaitableTimer: ERROR_NOT_SUPPORTED)."));

    const char* source = facts.Source == TPowerSource::Battery ? Tr("от батареи")
                         : facts.Source == TPowerSource::Mains ? Tr("от сети")
                                                               : Tr("неизвестно от чего");
    const std::string timers =
        FillIn(Tr("Таймеры пробуждения: от сети — %1, от батареи — %2; сейчас компьютер работает "
                  "%3."),
               {WakeTimerSetting(facts.WakeTimersOnMains),
                facts.HasBattery ? WakeTimerSetting(facts.WakeTimersOnBattery) : Tr("батареи нет"),
                source});
    const char* fix = Tr("Включите их: Панель управления → Электропитание → Настройка схемы → "
                         "Изменить дополнительные параметры → Сон → Разрешить таймеры "
                         "пробуждения → Включить.");
    const bool mains = Refuses(facts.WakeTimersOnMains);
    const bool battery = facts.HasBattery && Refuses(facts.WakeTimersOnBattery);
    const bool now = facts.Source == TPowerSource::Mains     ? mains
                     : facts.Source == TPowerSource::Battery ? battery
                                                             : mains || battery;
    if (!facts.WakeTimersOnMains && !facts.WakeTimersOnBattery)
        Add(report, TCheckMark::Unknown, timers);
    else if (now)
        Add(report, TCheckMark::Bad, timers + " " + fix);
    else if (mains || battery)
        Add(report, TCheckMark::Note,
            timers + " " + Tr("На другом питании они не разбудят компьютер.") + " " + fix);
    else
        Add(report, TCheckMark::Good, timers);

    if (!facts.CapabilitiesRead) {
        Add(report, TCheckMark::Unknown,
            Tr("Windows не сообщает, какие виды сна есть (GetPwrCapabilities)."));
        report.Verdict = VerdictOf(report);
        return report;
    }
    const bool reduced = facts.HiberFileType && *facts.HiberFileType == 1;
    const bool hibernation = facts.SystemS4 && facts.HiberFilePresent && !reduced;
    if (facts.AoAc)
        Add(report, hibernation ? TCheckMark::Note : TCheckMark::Bad,
            std::string(Tr("Компьютер спит в режиме Modern Standby (S0): Windows не обещает, "
                           "что таймер разбудит его из этого сна.")) +
                " " +
                (hibernation ? Tr("Из гибернации разбудит: будильник сна Зорника усыпляет "
                                  "компьютер именно так.")
                             : Tr("Гибернации нет: включите её (powercfg /hibernate on, от имени "
                                  "администратора) и усыпляйте компьютер гибернацией.")));
    else
        Add(report, TCheckMark::Good, Tr("Modern Standby нет."));
    // S1 and S2 are the standby of a machine that has no S3.
    const bool lightStandby = !facts.SystemS3 && (facts.SystemS1 || facts.SystemS2);
    if (lightStandby)
        Add(report, TCheckMark::Good,
            FillIn(Tr("Ждущий режим есть, лёгкий: %1 (S3 нет)."),
                   {facts.SystemS2 ? std::string("S2") : std::string("S1")}));
    else
        Add(report, facts.SystemS3 ? TCheckMark::Good : TCheckMark::Note,
            facts.SystemS3 ? Tr("Ждущий режим S3 есть.") : Tr("Ждущего режима S3 нет."));
    if (!facts.SystemS4)
        Add(report, TCheckMark::Note, Tr("Гибернации (S4) на этом компьютере нет."));
    else if (!facts.HiberFilePresent)
        Add(report, TCheckMark::Note,
            Tr("Гибернация выключена: включите её командой powercfg /hibernate on (от имени "
               "администратора)."));
    else if (reduced)
        Add(report, TCheckMark::Note,
            Tr("Файл гибернации сокращённый (только для быстрого запуска): гибернации нет. "
               "Полный: powercfg /h /type full (от имени администратора)."));
    else if (facts.HiberFileType)
        Add(report, TCheckMark::Good, Tr("Гибернация (S4) есть, файл гибернации полный."));
    else
        Add(report, TCheckMark::Good, Tr("Гибернация (S4) есть."));
    if (!facts.SystemS3 && !lightStandby && !hibernation && !facts.AoAc)
        Add(report, TCheckMark::Bad, Tr("Нет сна, из которого таймер мог бы разбудить компьютер."));
    if (facts.RtcWake >= 5)
        Add(report, TCheckMark::Good, Tr("Часы будят компьютер и из гибернации (RtcWake: S4)."));
    else if (facts.RtcWake == 4)
        Add(report, hibernation && !facts.SystemS3 ? TCheckMark::Bad : TCheckMark::Good,
            Tr("Часы будят компьютер из ждущего режима S3, не из гибернации (RtcWake: S3)."));
    else if (lightStandby && !hibernation && !facts.AoAc &&
             facts.RtcWake >= (facts.SystemS2 ? 3u : 2u))
        Add(report, TCheckMark::Good,
            FillIn(Tr("Часы будят компьютер из лёгкого ждущего режима, другого здесь нет "
                      "(RtcWake: %1)."),
                   {"S" + std::to_string(facts.RtcWake - 1)}));
    else if (facts.RtcWake >= 1)
        Add(report, TCheckMark::Bad,
            FillIn(Tr("Часы будят компьютер только из лёгкого сна (RtcWake: %1)."),
                   {facts.RtcWake == 1 ? std::string("S0")
                                       : "S" + std::to_string(facts.RtcWake - 1)}));
    else
        Add(report, TCheckMark::Note,
            Tr("Из какого сна будят часы, Windows не сообщает (RtcWake)."));
    report.Verdict = VerdictOf(report);
    return report;
}

std::string FormatWakeReport(const TWakeReport& report) {
    std::string text;
    for (const auto& line : report.Lines) {
        switch (line.Mark) {
        case TCheckMark::Good:
            text += "[+] ";
            break;
        case TCheckMark::Bad:
            text += "[-] ";
            break;
        case TCheckMark::Unknown:
            text += "[?] ";
            break;
        case TCheckMark::Note:
            text += "[i] ";
            break;
        }
        text += line.Text + "\n";
    }
    switch (report.Verdict) {
    case TWakeVerdict::CanWake:
        text += Tr("Итог: да, будильник Зорника может разбудить этот компьютер. Проверить на "
                   "деле: zornik --test-wake");
        break;
    case TWakeVerdict::CannotWake:
        text += Tr("Итог: нет, будильник Зорника не разбудит этот компьютер, пока не исправлено "
                   "отмеченное [-].");
        break;
    case TWakeVerdict::CannotTell:
        text += Tr("Итог: нельзя сказать наверняка (отмечено [?]); проверьте на деле: zornik "
                   "--test-wake");
        break;
    }
    return text + "\n";
}
