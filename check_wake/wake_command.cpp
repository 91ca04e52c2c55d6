#include "check_wake/wake_command.h"
#include "check_wake/sound_line.h"
#include "check_wake/wake_check.h"
#include "main_window/translation.h"

#include "platform/kernel/power.h"
#include "platform/kernel/waitable_timer.h"
#include "platform/kernel/wake_facts.h"
#include "scheduler/pwrAPMUtils.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

volatile std::sig_atomic_t interrupted = 0;

// A resume this far before the alarm is still the alarm's: the moment of
// going down is taken from the request or the hook's record, a little
// before the machine really went down, and the clocks count whole seconds.
constexpr int64_t kEarlySeconds = 10;
// A woken machine takes a moment to come back: from standby seconds, from
// hibernation the firmware's start and the loading of the image besides.
constexpr int64_t kLateStandbySeconds = 15;
constexpr int64_t kLateHibernationSeconds = 180;

// Whether `text` is a whole decimal number from the test's bounds.
bool Seconds(const char* text, int& seconds) {
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    if (std::strlen(text) > 6)
        return false;
    const long value = std::strtol(text, nullptr, 10);
    if (value < kTestWakeMin || value > kTestWakeMax)
        return false;
    seconds = static_cast<int>(value);
    return true;
}

TWakeCommand Invalid(std::string problem) {
    TWakeCommand command;
    command.Kind = TWakeCommand::Invalid;
    command.Problem = std::move(problem);
    return command;
}

std::string Usage() {
    return std::string(Tr("Использование: zornik [--check-wake | --test-wake [СЕКУНДЫ]]")) + "\n" +
           Tr("  --check-wake  проверить, разбудит ли будильник этот компьютер") + "\n" +
           Tr("  --test-wake [СЕКУНДЫ]  усыпить компьютер и проверить, что будильник его "
              "разбудит (по умолчанию 90, от 30 до 86400)") +
           "\n" + Tr("Без параметров: показать окно будильника.") + "\n";
}

// The moment the test hands over for the wake-up, armed as the wake switch
// arms its own: the timer's moment goes to the wake service on this
// process's own connection, beside the running program's, which stays as it
// is.
TWaitableTimer ArmTestWake(int64_t moment) {
    TWaitableTimer timer = CreateWaitableTimer();
    const TFileTime due = static_cast<TFileTime>(moment + 11644473600LL) * 10000000ULL;
    if (!timer || !SetWaitableTimer(
                      timer, due, 0, [] {}, true))
        return TWaitableTimer();
    return timer;
}

// Why the request could not be made or was not carried out, in the user's
// words; the system's own words, which are English, on a line of their own.
std::string WhyNoSleep(const std::string& error) {
    if (error == "no system bus")
        return Tr("системной шины нет (работает ли systemd-logind?).");
    std::string text = Tr("система не выполнила запрос.");
    if (!error.empty())
        text += "\n" + FillIn(Tr("Ответ системы: %1"), {error});
    return text;
}

std::string WhyNoSleep(TNoSleepReason reason) {
    switch (reason) {
    case TNoSleepReason::ModernStandby:
        return Tr("он засыпает в режиме Modern Standby, а гибернация выключена "
                  "(powercfg /hibernate on, от имени администратора).");
    case TNoSleepReason::PasswordAsked:
        return Tr("для сна нужен пароль, а Зорник просит без пароля (разрешите это правилом "
                  "polkit).");
    case TNoSleepReason::NotPermitted:
        return Tr("этому пользователю сон и гибернация нельзя.");
    case TNoSleepReason::NoSleepState:
        break;
    }
    return Tr("ни сон (ждущий режим), ни гибернация не поддерживаются.");
}

const char* SleepName(bool hibernate) {
    return hibernate ? Tr("гибернация") : Tr("сон (ждущий режим)");
}

// The sleep hook's record, when it is this sleep's: it runs after the
// request, both read the same clock in whole seconds, so one second is
// allowed for and no more.
bool RecordOfThisSleep(const TWakeTestFacts& facts, int64_t& when) {
    if (!facts.LastSleep)
        return false;
    const auto stamp = ParseUtcStamp(RecordValue(*facts.LastSleep, "when"));
    if (!stamp || *stamp + 1 < facts.Requested)
        return false;
    when = *stamp;
    return true;
}

// What the hook did at this sleep, for a machine that did not wake by the
// alarm: the only place a late resume blames the clock.
std::string LateHookSentence(const TWakeTestFacts& facts, bool thisSleep) {
    if (!facts.HookKnown)
        return Tr("Таймер был заведён, а компьютер от него не проснулся: проверьте zornik "
                  "--check-wake.");
    if (!facts.LastSleep)
        return Tr("Записи обработчика сна о последнем сне нет: заводил ли он часы, неизвестно "
                  "(см. zornik --check-wake).");
    if (!thisSleep)
        return Tr("Обработчик сна при этом сне не запускался (его последняя запись старше): "
                  "часы никто не завёл. Проверьте, что Зорник установлен из пакета и компьютер "
                  "усыпляет systemd.");
    const auto& r = *facts.LastSleep;
    const std::string result = RecordValue(r, "result");
    if (result == "armed" || result == "kept")
        return FillIn(Tr("Обработчик сна завёл часы %1 на %2, а компьютер от них не проснулся: "
                         "их будильник не будит этот компьютер из этого сна (см. zornik "
                         "--check-wake)."),
                      {RecordValue(r, "clock"), StampText(RecordValue(r, "moment"))});
    if (result == "other")
        return Tr("Обработчик сна завёл часы на более раннее пробуждение другого пользователя.");
    return FillIn(Tr("Обработчик сна не завёл часы: %1."), {RecordValue(r, "reason")});
}

} // namespace

TWakeCommand ParseWakeCommand(int argc, const char* const* argv) {
    TWakeCommand command;
    if (argc < 2)
        return command;
    const char* first = argv[1];
    const char* value = nullptr;
    int used = 2; // the program's name and the option
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        command.Kind = TWakeCommand::Help;
    } else if (std::strcmp(first, "--check-wake") == 0) {
        command.Kind = TWakeCommand::Check;
    } else if (std::strcmp(first, "--test-wake") == 0) {
        command.Kind = TWakeCommand::Test;
        if (argc > 2 && std::strncmp(argv[2], "--", 2) != 0) {
            value = argv[2];
            used = 3;
        }
    } else if (std::strncmp(first, "--test-wake=", 12) == 0) {
        command.Kind = TWakeCommand::Test;
        value = first + 12;
    } else {
        return Invalid(FillIn(Tr("Неизвестный параметр: %1"), {first}));
    }
    if (value && !Seconds(value, command.Seconds))
        return Invalid(
            FillIn(Tr("--test-wake ждёт число секунд от 30 до 86400, а не «%1»."), {value}));
    if (argc > used)
        return Invalid(FillIn(Tr("Лишний параметр: %1"), {argv[used]}));
    return command;
}

TWakeCommandResult WakeCommandHelp() {
    return {0, Usage()};
}

TWakeCommandResult InvalidWakeCommand(const TWakeCommand& command) {
    return {kUsageStatus, command.Problem + "\n" + Usage()};
}

TWakeCommandResult RunCheckWake() {
    SilenceCannotWakeNote();
    const TSystemWakeFacts facts = ReadSystemWakeFacts();
    TWakeReport report =
        facts.IsLinux ? JudgeLinuxWake(facts.LinuxFacts) : JudgeWindowsWake(facts.WindowsFacts);
    // Whether the alarm will be heard; not part of the verdict, which is about waking.
    report.Lines.push_back(SoundCheckLine(SoundOutput().Query()));
    return {static_cast<int>(report.Verdict), FormatWakeReport(report)};
}

TWakeCommandResult RunWakeCommand(const TWakeCommand& command,
                                  const std::function<void(const std::string&)>& say) {
    switch (command.Kind) {
    case TWakeCommand::Help:
        return WakeCommandHelp();
    case TWakeCommand::Invalid:
        return InvalidWakeCommand(command);
    case TWakeCommand::Check:
        return RunCheckWake();
    case TWakeCommand::Test:
        return RunTestWake(command.Seconds, say);
    case TWakeCommand::None:
        break;
    }
    return WakeCommandHelp();
}

void InterruptWakeTest() {
    interrupted = 1;
}

TWakeCommandResult JudgeWakeTest(const TWakeTestFacts& facts) {
    const std::string armed = FillIn(Tr("Будильник был заведён на %1 (проверка: %2)."),
                                     {LocalMomentText(facts.Moment), SleepName(facts.Hibernate)});
    if (facts.Interrupted)
        return {kInterruptedStatus,
                std::string(Tr("Проверка прервана, будильник проверки снят.")) + "\n"};
    if (!facts.Taken)
        return {2, FillIn(Tr("Проверки не было: компьютер не удалось усыпить — %1"),
                          {WhyNoSleep(facts.Error)}) +
                       "\n"};
    if (facts.AsleepMs <= 0)
        return {2, armed + " " +
                       Tr("Компьютер не уснул: запрос вернулся, а время во сне не шло. Проверки "
                          "не было.") +
                       "\n"};

    // The resume: the moment of going down plus the time asleep, not the
    // clock on the wall when the program runs again, which comes after
    // every other program's after-sleep work. The hook's record of this
    // sleep, made just before it, narrows the moment of going down.
    int64_t down = facts.Requested;
    int64_t when = 0;
    const bool thisSleep = RecordOfThisSleep(facts, when);
    if (thisSleep && when > down)
        down = when;
    const int64_t resumed = down + (facts.AsleepMs + 500) / 1000;

    // The moment the clock was really set for: the hook sets the earliest
    // of the moments it is given and keeps an earlier alarm already there.
    int64_t target = facts.Moment;
    bool earlier = false;
    if (thisSleep) {
        const std::string result = RecordValue(*facts.LastSleep, "result");
        if (result == "armed" || result == "kept")
            if (const auto moment = ParseUtcStamp(RecordValue(*facts.LastSleep, "moment"));
                moment && *moment < facts.Moment - 1) {
                target = *moment;
                earlier = true;
            }
    }
    const int64_t after = resumed - target;
    const int64_t late = facts.Hibernate ? kLateHibernationSeconds : kLateStandbySeconds;
    std::string text = armed + " ";
    int status = 0;
    if (after < -kEarlySeconds) {
        status = 2;
        text += FillIn(Tr("Компьютер проснулся в %1, за %2 с до будильника: его разбудило другое "
                          "(клавиша, мышь, крышка, сеть?). Проверки не было: запустите её снова и "
                          "не трогайте компьютер."),
                       {LocalMomentText(resumed), std::to_string(-after)});
        // Another user's earlier alarm, whose moment is theirs alone, may be what woke it.
        if (thisSleep && RecordValue(*facts.LastSleep, "result") == "other")
            text += " " + std::string(Tr("Обработчик сна завёл часы на более раннее пробуждение "
                                         "другого пользователя."));
    } else if (after <= late) {
        text += earlier
                    ? FillIn(Tr("Компьютер проснулся в %1 по будильнику часов, заведённому "
                                "раньше будильника проверки, на %2: часы будят этот компьютер."),
                             {LocalMomentText(resumed), LocalMomentText(target)})
                    : FillIn(Tr("Компьютер проснулся по своему будильнику в %1."),
                             {LocalMomentText(resumed)});
    } else {
        status = 1;
        text += FillIn(Tr("Компьютер не проснулся по будильнику: он проснулся в %1, через %2 с "
                          "после него (его разбудили клавишей?)."),
                       {LocalMomentText(resumed), std::to_string(after)}) +
                " " + LateHookSentence(facts, thisSleep);
    }
    return {status, text + "\n"};
}

TWakeCommandResult RunTestWake(int seconds, const std::function<void(const std::string&)>& say) {
    SilenceCannotWakeNote();
    interrupted = 0;
    // The sleep the program itself uses: hibernation where it can hibernate.
    const TSleepChoice choice = AvailableSleep();
    if (choice.Kind == TSleepKind::None)
        return {2, FillIn(Tr("Проверки не было: Зорник не может усыпить этот компьютер — %1"),
                          {WhyNoSleep(choice.Reason)}) +
                       "\n"};
    TWakeTestFacts facts;
#if defined(_WIN32)
    facts.HookKnown = false;
#else
    facts.HookKnown = true;
#endif
    facts.Hibernate = choice.Kind == TSleepKind::Hibernate;
    facts.Moment = static_cast<int64_t>(std::time(nullptr)) + seconds;
    {
        const TWaitableTimer timer = ArmTestWake(facts.Moment);
        if (!timer)
            return {2, std::string(Tr("Не удалось завести таймер пробуждения.")) + "\n"};
        say(FillIn(
                facts.Hibernate
                    ? Tr("Перевожу компьютер в гибернацию. Будильник заведён на %1 (через %2 с). "
                         "Если компьютер не проснётся сам, включите его кнопкой питания — итог "
                         "появится здесь.")
                    : Tr("Усыпляю компьютер (сон, ждущий режим). Будильник заведён на %1 "
                         "(через %2 с). Если компьютер не проснётся сам, нажмите клавишу — итог "
                         "появится здесь."),
                {LocalTimeText(facts.Moment), std::to_string(seconds)}) +
            "\n");
        facts.Requested = static_cast<int64_t>(std::time(nullptr));
        if (!interrupted) {
            const TTestSleep sleep = SleepForWakeTest(facts.Hibernate);
            facts.Taken = sleep.Taken;
            facts.AsleepMs = sleep.AsleepMs;
            facts.Error = LastPowerError();
        }
        facts.Interrupted = interrupted != 0;
        // The alarm is withdrawn here, and the running program's moment,
        // where there is one, is its own again.
        CancelWaitableTimer(timer);
    }
    if (facts.HookKnown && !facts.Interrupted)
        facts.LastSleep = ReadHookLastSleep();
    return JudgeWakeTest(facts);
}
