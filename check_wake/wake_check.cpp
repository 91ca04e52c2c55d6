/*
 * Judges from facts gathered elsewhere whether the computer can wake itself for an alarm, and
 * turns the judgement into text. JudgeLinuxWake and JudgeWindowsWake append marked lines to a
 * TWakeReport; VerdictOf then reduces the marks to one verdict, so it has to run after the last
 * line is added. FormatWakeReport prints the lines, the verdict and the first matching fix. The
 * Linux judge settles the sleep kind once and hands it to the steps that depend on it, so that
 * they talk about the same sleep. The text and time helpers outside the unnamed namespaces serve
 * other files too, as FillIn does the sound line.
 */
#include "check_wake/wake_check.h"
#include "main_window/translation.h"
#include "main_window/wake_warning.h"
#include "platform/kernel/power.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/datetime_text.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>

namespace {

// Lines are shown in the order they are added, and the first fix is picked in that order too. An
// empty fix means there is nothing to advise, and FormatWakeReport then prints the text alone.
void Add(TWakeReport& report, TCheckMark mark, std::string text, std::string fix = {}) {
    report.Lines.push_back({mark, std::move(text), std::move(fix)});
}

// A single Bad line decides at once, even after Unknown ones; Good and Note have no say. Good,
// Unknown, Note gives CannotTell, and a Bad added to them gives CannotWake. A report without lines
// would come out as CanWake.
TWakeVerdict VerdictOf(const TWakeReport& report) {
    bool unknown = false;
    for (const auto& line : report.Lines) {
        if (line.Mark == TCheckMark::Bad)
            return TWakeVerdict::CannotWake;
        unknown = unknown || line.Mark == TCheckMark::Unknown;
    }
    return unknown ? TWakeVerdict::CannotTell : TWakeVerdict::CanWake;
}

// The sleep the program itself uses, read from logind's answers as the
// sleep choice reads them: only "yes" counts; hibernation first; and
// hibernation where logind cannot be asked, so that the request is made.
TSleepKind ProgramSleep(const TLinuxWakeFacts& facts) {
    if (!facts.CanSuspend && !facts.CanHibernate)
        return TSleepKind::Hibernate;
    // From here one answer may still be absent, and it counts like a refusal: hibernation
    // "challenge" or absent with suspend "yes" gives Standby.
    if (facts.CanHibernate && *facts.CanHibernate == "yes")
        return TSleepKind::Hibernate;
    if (facts.CanSuspend && *facts.CanSuspend == "yes")
        return TSleepKind::Standby;
    return TSleepKind::None;
}

// logind's Can… answer in the user's words.
std::string Answer(const std::optional<std::string>& answer) {
    if (!answer)
        return "?";
    if (*answer == "yes")
        return Tr("можно");
    if (*answer == "no")
        return Tr("нельзя");
    if (*answer == "challenge")
        return Tr("нужен пароль");
    if (*answer == "na")
        return Tr("не поддерживается");
    // An answer outside the four above is shown raw, so the user still sees what logind said.
    return *answer;
}

std::string SleepKindName(const std::string& kind) {
    if (kind == "suspend")
        return Tr("сон (ждущий режим)");
    if (kind == "hibernate")
        return Tr("гибернация");
    // Other kinds pass through unchanged, including the empty string that RecordValue gives when
    // the record has no "kind".
    return kind;
}

// Goes on only while a usable clock remains possible: with no clock, or none fit to wake, one Bad
// line ends the step, and the pending alarm and the time scale are not discussed.
void AddClockLines(TWakeReport& report, const TLinuxWakeFacts& facts) {
    if (facts.Clocks.empty()) {
        Add(report, TCheckMark::Bad,
            Tr("Часы реального времени не найдены: /sys/class/rtc пуст или его нет, и компьютер "
               "не проснётся сам."),
            Tr("Так бывает в контейнерах и виртуальных машинах; на настоящем компьютере "
               "проверьте, что драйвер часов загружен: sudo modprobe rtc_cmos"));
        return;
    }
    // Clocks exist but none was picked, so the line lists each with its reason, for example "rtc0:
    // без будильника, rtc1: пробуждение «disabled»".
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
            // Only the first clock that has an alarm and reads "disabled" gets the command: clocks
            // without an alarm have left through the continue above, and enabling them would not
            // help. If there is no such clock, the fix stays empty.
            if (disabled.empty() && clock.Wakeup == "disabled")
                disabled = clock.Name;
        }
        Add(report, TCheckMark::Bad,
            FillIn(Tr("Нет часов, которые могут разбудить компьютер (%1)."), {list}),
            disabled.empty()
                ? std::string()
                : FillIn(Tr("Разрешите часам будить компьютер: echo enabled | sudo tee "
                            "/sys/class/rtc/%1/device/power/wakeup"),
                         {disabled}));
        return;
    }
    Add(report, TCheckMark::Good,
        FillIn(Tr("Часы пробуждения: %1 (есть будильник, пробуждение разрешено)."),
               {facts.WakeClock}));
    // The clock's alarm is in its own seconds: compared and shown in UTC.
    const int64_t pending =
        facts.PendingAlarm > 0 ? ClockSecondsToUtc(facts.PendingAlarm, facts.ClockTime) : 0;
    // Both sides are UTC seconds here. No alarm (0) and an alarm already past fail the comparison
    // and add no line.
    if (pending > facts.Now)
        Add(report, TCheckMark::Note,
            FillIn(Tr("В часах %1 уже стоит другой будильник, на %2: если он раньше будильника "
                      "Зорника, обработчик сна оставит его, и компьютер проснётся в его время."),
                   {facts.WakeClock, LocalMomentText(pending)}));
    // Without /etc/adjtime nothing is said about the scale; the Unknown case below is for a file
    // that exists but does not tell.
    if (!facts.AdjtimeFound)
        return;
    switch (facts.ClockTime) {
    case TClockTimeScale::Utc:
        Add(report, TCheckMark::Good, Tr("Часы идут по UTC (/etc/adjtime)."));
        return;
    case TClockTimeScale::Local:
        Add(report, TCheckMark::Note,
            Tr("Часы идут по местному времени (/etc/adjtime: LOCAL). Обработчик сна заводит их по "
               "их собственным показаниям; если будильник опаздывает на часы, переведите их на "
               "UTC: sudo timedatectl set-local-rtc 0."));
        return;
    case TClockTimeScale::Unknown:
        Add(report, TCheckMark::Note,
            Tr("В /etc/adjtime не сказано, UTC или местное время в часах."));
        return;
    }
}

// Adds no Bad line in any branch: a program that may not start the sleep itself does not keep the
// alarm from working when the user starts it from the desktop menu.
void AddLogindLine(TWakeReport& report, const TLinuxWakeFacts& facts, TSleepKind sleep) {
    if (!facts.CanSuspend && !facts.CanHibernate) {
        Add(report, TCheckMark::Unknown,
            Tr("systemd-logind не отвечает на системной шине: неизвестно, может ли компьютер "
               "уснуть, а обработчик сна запускает только systemd."));
        return;
    }
    const std::string both = FillIn(Tr("logind: сон (ждущий режим) — %1, гибернация — %2."),
                                    {Answer(facts.CanSuspend), Answer(facts.CanHibernate)});
    // None means that logind answered for at least one sleep but said "yes" to neither; with both
    // answers absent the function has already returned.
    switch (sleep) {
    case TSleepKind::Hibernate:
        Add(report, TCheckMark::Good,
            both + " " +
                Tr("Зорник переводит этот компьютер в гибернацию; её и проверяет zornik "
                   "--test-wake."));
        return;
    case TSleepKind::Standby:
        Add(report, TCheckMark::Good,
            both + " " +
                Tr("Зорник усыпляет этот компьютер сном (ждущим режимом); его и проверяет zornik "
                   "--test-wake."));
        return;
    case TSleepKind::None:
        break;
    }
    // Comparing optionals lets an absent answer count as different from "challenge" without being
    // dereferenced. One "challenge" is enough for the password text.
    const bool password = facts.CanSuspend == std::optional<std::string>("challenge") ||
                          facts.CanHibernate == std::optional<std::string>("challenge");
    Add(report, TCheckMark::Note,
        both + " " +
            (password ? Tr("Зорник просит уснуть без пароля, и ему откажут: усыпляйте компьютер "
                           "из меню рабочего стола или разрешите это правилом polkit.")
                      : Tr("Зорник сам усыпить этот компьютер не может; если усыпить его из меню "
                           "рабочего стола, будильник разбудит его так же.")));
}

// The hook and the handing over of the moment, judged as the window judges
// them (QueryWakeSupport), for the sleep the program uses.
void AddHookLines(TWakeReport& report, const TLinuxWakeFacts& facts, TSleepKind sleep) {
    const std::string& path = facts.HookPath;
    const TWakeSupport& support = facts.Support;
    if (facts.Hook == THookState::Installed) {
        Add(report, TCheckMark::Good,
            FillIn(Tr("Обработчик сна установлен: %1 (принадлежит root, исполняемый); он заводит "
                      "часы перед сном и гибернацией."),
                   {path}));
        // With the hook in place only NoWakeService matters; other obstacles do not change this
        // line. When the service is silent, the kernel alarm can stand in for standby, but not
        // when the program hibernates, and then the line is Bad.
        if (support.Obstacle != TWakeObstacle::NoWakeService)
            Add(report, TCheckMark::Good,
                Tr("Служба пробуждения отвечает: время будильника дойдёт до обработчика сна."));
        else if (support.Standby && sleep != TSleepKind::Hibernate)
            Add(report, TCheckMark::Note,
                Tr("Служба пробуждения не отвечает, но этому процессу доступен будильник ядра "
                   "(CAP_WAKE_ALARM): из сна (ждущего режима) он разбудит, из гибернации — нет."));
        else
            Add(report, TCheckMark::Bad,
                Tr("Время будильника не дойдёт до обработчика сна: служба пробуждения не отвечает "
                   "(/run/zornik-wake.socket)."),
                WakeObstacleText(support));
        return;
    }
    // Without the hook the kernel's own alarm still wakes from standby a
    // process that may use it (CAP_WAKE_ALARM), never from hibernation.
    const bool kernelAlarm = support.Obstacle == TWakeObstacle::NoSleepHook && support.Standby;
    const char* install = Tr("Установите Зорник из пакета .deb: обработчик сна входит в него.");
    // A sleep of None passes as well, since the user may still suspend from the desktop menu.
    // Returning here keeps the switch below from adding a Bad line, which would turn the verdict
    // into CannotWake although standby can be left.
    if (kernelAlarm && sleep != TSleepKind::Hibernate) {
        Add(report, TCheckMark::Note,
            FillIn(Tr("Обработчика сна нет (%1), но этому процессу доступен будильник ядра "
                      "(CAP_WAKE_ALARM): из сна (ждущего режима) он разбудит, из гибернации — "
                      "нет."),
                   {path}));
        return;
    }
    switch (facts.Hook) {
    // Handled by the early return above, so this case is not reached.
    case THookState::Installed:
        return;
    // Reached with kernelAlarm set only when the program hibernates; the text then explains why
    // that alarm is of no use, instead of saying that nobody sets the clock.
    case THookState::Missing:
        Add(report, TCheckMark::Bad,
            kernelAlarm
                ? FillIn(Tr("Обработчика сна нет (%1): Зорник переводит компьютер в "
                            "гибернацию, а из неё будильник ядра (CAP_WAKE_ALARM) не "
                            "будит."),
                         {path})
                : FillIn(Tr("Обработчика сна нет (%1): перед сном часы никто не заведёт."), {path}),
            install);
        return;
    case THookState::NotRegular:
        Add(report, TCheckMark::Bad, FillIn(Tr("Обработчик сна %1 — не обычный файл."), {path}),
            Tr("Переустановите пакет zornik."));
        return;
    // The two states share one text, which names both causes, and one remedy.
    case THookState::NotRoots:
    case THookState::WritableByOthers:
        Add(report, TCheckMark::Bad,
            FillIn(Tr("Обработчик сна %1 принадлежит не root или доступен для записи другим."),
                   {path}),
            Tr("Переустановите пакет zornik."));
        return;
    case THookState::NotExecutable:
        Add(report, TCheckMark::Bad, FillIn(Tr("Обработчик сна %1 не исполняемый."), {path}),
            FillIn(Tr("sudo chmod 755 %1"), {path}));
        return;
    }
}

// The kind of standby: the one chosen in brackets is the one the machine
// enters, whatever else is listed.
void AddSleepKindLine(TWakeReport& report, const TLinuxWakeFacts& facts, TSleepKind sleep) {
    const std::string& kinds = facts.MemSleep;
    // Where the program hibernates, the kinds of standby cannot spoil the wake-up. An unreadable
    // list is therefore passed over in silence: an Unknown line here would needlessly turn the
    // verdict into CannotTell.
    if (sleep == TSleepKind::Hibernate) {
        if (!kinds.empty())
            Add(report, TCheckMark::Note,
                FillIn(Tr("Виды сна (ждущего режима): %1; Зорник их не использует: он переводит "
                          "компьютер в гибернацию."),
                       {kinds}));
        return;
    }
    if (kinds.empty()) {
        Add(report, TCheckMark::Unknown,
            Tr("Виды сна (ждущего режима) неизвестны (/sys/power/mem_sleep не читается)."));
        return;
    }
    // The brackets must be part of the search: "s2idle [deep]" matches, while "[s2idle] deep" only
    // offers deep and goes on below.
    if (kinds.find("[deep]") != std::string::npos) {
        Add(report, TCheckMark::Good,
            FillIn(Tr("Сон (ждущий режим): %1; выбран deep (S3), из него компьютер будят часы."),
                   {kinds}));
        return;
    }
    // True here means that deep is listed but not chosen, so it can be recommended. For "[s2idle]"
    // alone it is false, and the advice to choose deep is left out.
    const bool deep = kinds.find("deep") != std::string::npos;
    const std::string chooseDeep =
        deep ? Tr("Выберите deep: параметр ядра mem_sleep_default=deep.") : std::string();
    // Only an explicit "N" makes the line Unknown and so moves the verdict to CannotTell. Other
    // values, an empty one included, end in the Note below, which leaves the verdict alone.
    if (facts.UseAcpiAlarm == "N") {
        std::string fix = Tr("Добавьте параметр ядра rtc_cmos.use_acpi_alarm=1 в строку ядра "
                             "(GRUB_CMDLINE_LINUX в /etc/default/grub, затем sudo update-grub) и "
                             "перезагрузитесь.");
        // Where deep is available it is offered first and the rtc_cmos parameter becomes the
        // alternative after "Или:".
        if (deep)
            fix = chooseDeep + " " + Tr("Или:") + " " + fix;
        Add(report, TCheckMark::Unknown,
            FillIn(Tr("Сон (ждущий режим): %1; выбран s2idle, а rtc_cmos.use_acpi_alarm=N: на "
                      "многих таких ноутбуках часы будят компьютер из s2idle только с "
                      "rtc_cmos.use_acpi_alarm=1."),
                   {kinds}),
            fix);
        return;
    }
    Add(report, TCheckMark::Note,
        FillIn(Tr("Сон (ждущий режим): %1; выбран s2idle: будят ли из него часы, зависит от "
                  "прошивки."),
               {kinds}) +
            (deep ? " " + std::string(Tr("Если компьютер не проснётся, выберите deep: параметр "
                                         "ядра mem_sleep_default=deep."))
                  : std::string()));
}

// What the hook did at the last sleep: a dated note, which an old failure
// does not turn into a "no".
void AddLastSleepLine(TWakeReport& report, const TLinuxWakeFacts& facts) {
    // A missing record is a Note as well. This step uses only Good and Note, so the last sleep
    // cannot move the verdict either way.
    if (!facts.LastSleep) {
        Add(report, TCheckMark::Note,
            Tr("Обработчик сна ещё не оставил записи о последнем сне (компьютер не засыпал с "
               "загрузки, или обработчик не запускался)."));
        return;
    }
    const auto& r = *facts.LastSleep;
    // RecordValue gives an empty string for a missing key and StampText passes unreadable stamps
    // through, so an incomplete record leaves gaps in the sentence but still yields a line.
    const std::string head =
        FillIn(Tr("Последний сон (%1, %2):"),
               {StampText(RecordValue(r, "when")), SleepKindName(RecordValue(r, "kind"))});
    const std::string result = RecordValue(r, "result");
    // Four results are known by name. Any other, an absent one included, falls to the last branch
    // and is reported as a failure with the record's reason.
    if (result == "armed")
        Add(report, TCheckMark::Good,
            head + " " +
                FillIn(Tr("обработчик сна завёл часы %1 на %2, на ваш будильник."),
                       {RecordValue(r, "clock"), StampText(RecordValue(r, "moment"))}));
    else if (result == "other")
        Add(report, TCheckMark::Note,
            head + " " +
                Tr("обработчик сна завёл часы на более раннее пробуждение другого пользователя; "
                   "ваше время он заведёт при следующем сне."));
    else if (result == "kept")
        Add(report, TCheckMark::Good,
            head + " " +
                FillIn(Tr("обработчик сна оставил в часах %1 уже стоявший будильник на %2."),
                       {RecordValue(r, "clock"), StampText(RecordValue(r, "moment"))}));
    else if (result == "none")
        Add(report, TCheckMark::Note,
            head + " " +
                FillIn(Tr("обработчик сна ничего не заводил: %1."), {RecordValue(r, "reason")}));
    else
        Add(report, TCheckMark::Note,
            head + " " +
                FillIn(Tr("обработчик сна не смог завести часы: %1. Подробности: journalctl -t "
                          "zornik-sleep-hook."),
                       {RecordValue(r, "reason")}));
}

// A number above 2 reads the same as an absent setting: unknown.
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

// "Important only" (2) refuses the program's timer just as "off" (0) does. An absent value is not
// a refusal; the caller checks for that itself.
bool Refuses(std::optional<unsigned> value) {
    return value && (*value == 0 || *value == 2);
}

} // namespace

// Replaces %1 to %9 in one pass over the pattern. A translation may reorder or repeat the
// placeholders, and inserted values are not scanned again, so a "%2" inside an output's name stays
// as it is. A percent sign without a digit, or with a number beyond the values given, is copied:
// "%2 %" with the values "X" and "40" gives "40 %".
std::string FillIn(const char* pattern, std::initializer_list<std::string> values) {
    std::string text;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%' && p[1] >= '1' && p[1] <= '9' &&
            static_cast<size_t>(p[1] - '1') < values.size()) {
            text += *(values.begin() + (p[1] - '1'));
            // Steps onto the digit; the loop's own increment then passes it.
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

// A missing key and a key with an empty value look the same to the caller.
std::string RecordValue(const std::map<std::string, std::string>& record, const char* key) {
    const auto found = record.find(key);
    return found == record.end() ? std::string() : found->second;
}

namespace {

// Days from 1970-01-01 to a Gregorian date, without the C library and its time zone. For
// 1970-01-01 itself: y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
// 719468 is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last,
    // where it shifts no later month.
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are lowered first to round down:
    // year -1 gives era -1 and yoe 399, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months are numbered from March as 0, so January is 10 and February 11. The -3 wraps as an
    // unsigned number, but the sum wraps back: for March it is 0, and doy is then d - 1.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years; 719468 moves day 0 from 1 March of year 0 to 1
    // January 1970.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool LocalParts(int64_t utcSeconds, std::tm& parts) {
    const std::time_t moment = static_cast<std::time_t>(utcSeconds);
#if defined(_WIN32)
    // The two platforms differ in argument order and in how they report success: zero from
    // localtime_s, a non-null pointer from localtime_r. On false the caller must not use parts.
    return localtime_s(&parts, &moment) == 0;
#else
    return localtime_r(&moment, &parts) != nullptr;
#endif
}

TDateTime LocalDateTime(const std::tm& parts) {
    // std::tm counts years from 1900 and months from 0, hence the two corrections.
    return EncodeDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday) +
           EncodeTime(parts.tm_hour, parts.tm_min, parts.tm_sec, 0);
}

} // namespace

// Gives an empty string when the C library cannot convert the moment, so a caller that needs some
// text has to check for that.
std::string LocalMomentText(int64_t utcSeconds) {
    std::tm parts{};
    if (!LocalParts(utcSeconds, parts))
        return {};
    const TDateTime moment = LocalDateTime(parts);
    return DateToStr(moment) + " " + TimeToStr(moment);
}

std::string LocalTimeText(int64_t utcSeconds) {
    std::tm parts{};
    return LocalParts(utcSeconds, parts) ? TimeToStr(LocalDateTime(parts)) : std::string();
}

// Accepts just the form "1970-01-02T00:00:05Z", which gives 1 * 86400 + 5 = 86405. Anything else
// yields nullopt, never a partly read moment.
std::optional<int64_t> ParseUtcStamp(const std::string& text) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    int used = 0;
    // %n stores how many characters were read but is not counted in the result, so full success is
    // 7. Comparing used with the length rejects text after the "Z". Second 60 is let through for
    // leap seconds, and 23:59:60 then equals the next midnight.
    if (std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%c%n", &year, &month, &day, &hour,
                    &minute, &second, &zone, &used) != 7 ||
        zone != 'Z' || static_cast<size_t>(used) != text.size() || month < 1 || month > 12 ||
        day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // DaysFromCivil returns 64 bits, so the product and the sum are computed in 64 bits and do not
    // overflow for four-digit years.
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Text that is not a UTC stamp, the empty string included, comes back unchanged, so the user sees
// what the record holds.
std::string StampText(const std::string& stamp) {
    const auto moment = ParseUtcStamp(stamp);
    return moment ? LocalMomentText(*moment) : stamp;
}

// Only Local is converted; an Unknown scale is treated as UTC. In a zone three hours ahead of UTC,
// a clock reading of 97200 (03:00 on 2 January 1970) becomes 86400, midnight UTC.
int64_t ClockSecondsToUtc(int64_t clockSeconds, TClockTimeScale scale) {
    if (scale != TClockTimeScale::Local)
        return clockSeconds;
    // The clock's reading is the local wall time: read as such, with the
    // zone's own offset on that day.
    const std::time_t reading = static_cast<std::time_t>(clockSeconds);
    // The conversion goes in two steps: gmtime splits the reading into date and time without
    // applying an offset, and mktime below takes those same fields as local time.
    std::tm parts{};
#if defined(_WIN32)
    if (gmtime_s(&parts, &reading) != 0)
        return clockSeconds;
#else
    if (!gmtime_r(&reading, &parts))
        return clockSeconds;
#endif
    // Lets mktime find out whether summer time holds on that date. gmtime leaves 0 here, which
    // would put a summer alarm off by the summer time shift.
    parts.tm_isdst = -1;
    const std::time_t utc = std::mktime(&parts);
    // mktime reports failure as -1; the reading is then returned unconverted, as it is when gmtime
    // fails.
    return utc == static_cast<std::time_t>(-1) ? clockSeconds : static_cast<int64_t>(utc);
}

// The steps run to the end even after a Bad line, so the user sees all the obstacles at once and
// not one per run.
TWakeReport JudgeLinuxWake(const TLinuxWakeFacts& facts) {
    TWakeReport report;
    const TSleepKind sleep = ProgramSleep(facts);
    AddClockLines(report, facts);
    AddLogindLine(report, facts, sleep);
    AddHookLines(report, facts, sleep);
    AddSleepKindLine(report, facts, sleep);
    AddLastSleepLine(report, facts);
    report.Verdict = VerdictOf(report);
    return report;
}

// There are three ways out, and each sets the verdict after its last line. A new early return has
// to do the same, or the report leaves with a verdict that does not reflect its lines.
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
    // A battery setting can exist on a machine without a battery; it is ignored there, so mains 1
    // and battery 0 on a desktop computer is Good.
    const bool battery = facts.HasBattery && Refuses(facts.WakeTimersOnBattery);
    // The setting for the power source in use decides. When the source is unknown, one refusing
    // setting is enough to count as a refusal now.
    const bool now = facts.Source == TPowerSource::Mains     ? mains
                     : facts.Source == TPowerSource::Battery ? battery
                                                             : mains || battery;
    // Unknown needs both settings to be absent; a single absent one merely does not refuse. On
    // mains with mains 1 and battery 0 the result is the Note, since the timers work now but would
    // not after unplugging.
    if (!facts.WakeTimersOnMains && !facts.WakeTimersOnBattery)
        Add(report, TCheckMark::Unknown, timers);
    else if (now)
        Add(report, TCheckMark::Bad, timers, fix);
    else if (mains || battery)
        Add(report, TCheckMark::Note,
            timers + " " + Tr("На другом питании они не разбудят компьютер.") + " " + fix);
    else
        Add(report, TCheckMark::Good, timers);

    // The rest is judged from the capabilities, so without them the report ends here, with at best
    // CannotTell because of the Unknown line.
    if (!facts.CapabilitiesRead) {
        Add(report, TCheckMark::Unknown,
            Tr("Windows не сообщает, какие виды сна есть (GetPwrCapabilities)."));
        report.Verdict = VerdictOf(report);
        return report;
    }
    // The sleep the program chooses, as its sleep choice does: hibernation
    // where it can be had, else standby (S3, or S1 or S2 on machines that
    // have only those), never Modern Standby, which no request reaches.
    const bool reduced = facts.HiberFileType && *facts.HiberFileType == 1;
    // An absent file type is not taken for a reduced one: S4 and an existing file are then enough
    // for hibernation.
    const bool hibernation = facts.SystemS4 && facts.HiberFilePresent && !reduced;
    const bool standby = (facts.SystemS1 || facts.SystemS2 || facts.SystemS3) && !facts.AoAc;
    const TSleepKind sleep = hibernation ? TSleepKind::Hibernate
                             : standby   ? TSleepKind::Standby
                                         : TSleepKind::None;
    // The deepest standby state, as SYSTEM_POWER_STATE counts (S1 is 2).
    const unsigned standbyState = facts.SystemS3 ? 4 : facts.SystemS2 ? 3 : 2;

    // AoAc has to be asked first, because it forces standby to false and the last branch would
    // then claim that there is no sleep at all. It is Bad only without hibernation, which is the
    // program's way round Modern Standby.
    if (facts.AoAc)
        Add(report, hibernation ? TCheckMark::Note : TCheckMark::Bad,
            std::string(Tr("Компьютер спит в режиме Modern Standby (S0): Windows не обещает, "
                           "что таймер разбудит его из этого сна.")) +
                (hibernation ? " " + std::string(Tr("Зорник переводит компьютер в гибернацию."))
                             : std::string()),
            hibernation ? std::string()
                        : Tr("Гибернации нет: включите её (powercfg /hibernate on, от имени "
                             "администратора), и Зорник будет переводить компьютер в неё."));
    else if (standby)
        Add(report, TCheckMark::Good,
            FillIn(Tr("Сон (ждущий режим) есть: %1."), {facts.SystemS3   ? std::string("S3")
                                                        : facts.SystemS2 ? "S2"
                                                                         : "S1"}));
    else
        Add(report, TCheckMark::Note, Tr("Сна (ждущего режима) на этом компьютере нет."));
    // The order goes from the machine to the file, so the reason shown is the most basic one. A
    // type other than 1 is described as full; without a type the last branch leaves the word out.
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
    // With AoAc and no hibernation the Bad line was already added above, so only other machines
    // need one here. The comparison with RtcWake below requires a chosen sleep.
    if (sleep == TSleepKind::None) {
        if (!facts.AoAc)
            Add(report, TCheckMark::Bad,
                Tr("Нет ни сна (ждущего режима), ни гибернации: Зорнику не во что усыпить "
                   "компьютер."));
        report.Verdict = VerdictOf(report);
        return report;
    }

    // RtcWake against the sleep the program uses.
    const bool hibernates = sleep == TSleepKind::Hibernate;
    // Uses the same count as standbyState, where S4 is 5. With RtcWake 4, standby in S3 needs 4
    // and passes, while hibernation needs 5 and does not.
    const unsigned needed = hibernates ? 5 : standbyState;
    const char* used = hibernates ? Tr("Зорник переводит компьютер в гибернацию (S4)")
                                  : Tr("Зорник усыпляет компьютер сном (ждущим режимом)");
    // The count runs one ahead of the state's name: 1 is S0 and 5 gives "S4". For 0 the string is
    // built as well, but the branch for 0 does not use it.
    const std::string state =
        facts.RtcWake == 1 ? std::string("S0") : "S" + std::to_string(facts.RtcWake - 1);
    // Too low a value gives Unknown and not Bad, so the verdict is CannotTell and the user is sent
    // to the real test. Turning hibernation off is suggested only if standby would then be used
    // and the clock reaches it: with S3 present and RtcWake 4, 4 is below 5 but not below
    // standbyState.
    if (facts.RtcWake == 0)
        Add(report, TCheckMark::Unknown,
            std::string(used) + "; " +
                Tr("из какого сна будят часы, Windows не сообщает (RtcWake)."),
            Tr("Проверьте на деле: zornik --test-wake"));
    else if (facts.RtcWake >= needed)
        Add(report, TCheckMark::Good,
            std::string(used) + "; " +
                FillIn(Tr("часы будят компьютер из этого сна (RtcWake: %1)."), {state}));
    else
        Add(report, TCheckMark::Unknown,
            std::string(used) + "; " +
                FillIn(Tr("Windows сообщает, что часы будят компьютер только из более лёгкого "
                          "сна (RtcWake: %1): разбудят ли они его, покажет только проверка."),
                       {state}),
            hibernates && standby && facts.RtcWake >= standbyState
                ? Tr("Проверьте: zornik --test-wake. Если не разбудят, выключите гибернацию "
                     "(powercfg /hibernate off, от имени администратора): тогда Зорник будет "
                     "усыплять компьютер сном (ждущим режимом), из которого часы будят.")
                : Tr("Проверьте: zornik --test-wake"));
    report.Verdict = VerdictOf(report);
    return report;
}

std::string FormatWakeReport(const TWakeReport& report) {
    std::string text;
    for (const auto& line : report.Lines) {
        // The verdict texts below refer to [-] and [?] literally, so a changed sign has to be
        // changed there and in their translations too.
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
        text += line.Text + (line.Fix.empty() ? "" : " " + line.Fix) + "\n";
    }
    // These texts end without a line break: either the first fix or the end of the text follows,
    // and each brings its own.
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
    // The first thing to do, under the verdict where it is read.
    const TCheckMark first =
        report.Verdict == TWakeVerdict::CannotWake ? TCheckMark::Bad : TCheckMark::Unknown;
    // Takes the first fix among the lines that caused the verdict, so the order in which the
    // judges add lines is also the order of priority. Lines with the right mark but no fix are
    // skipped, and fixes on Note lines are not offered here. If no fix is found, the verdict
    // stands alone.
    if (report.Verdict != TWakeVerdict::CanWake)
        for (const auto& line : report.Lines)
            if (line.Mark == first && !line.Fix.empty()) {
                // The leading line break ends the verdict's line; the one added on return ends
                // this one.
                text += "\n" + FillIn(Tr("Сначала: %1"), {line.Fix});
                break;
            }
    return text + "\n";
}
