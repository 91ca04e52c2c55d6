#include "main_window/wake_command.h"
#include "main_window/translation.h"
#include "main_window/wake_check.h"

#include "platform/kernel/power.h"
#include "platform/kernel/waitable_timer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace {

// A woken machine takes a moment to come back and to let the program run.
constexpr int64_t kOnTimeSeconds = 15;

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// What the sleep hook did at this sleep, where the system has one.
std::string HookSentence(const TWakeTestFacts& facts, bool wokeByAlarm) {
    if (!facts.HookKnown)
        return {};
    if (!facts.LastSleep)
        return Tr("Служба пробуждения не сообщила, что сделал крючок сна при последнем сне: "
                  "заводил ли он часы, неизвестно.");
    const auto& r = *facts.LastSleep;
    const auto when = ParseUtcStamp(RecordValue(r, "when"));
    // The hook runs after the request; both read the same clock in whole
    // seconds, so one second is allowed for and no more: a record from just
    // before the request is another sleep's.
    if (!when || *when + 1 < facts.Requested)
        return Tr("Крючок сна при этом сне не запускался (его последняя запись старше): часы "
                  "никто не завёл. Проверьте, что Зорник установлен из пакета и компьютер "
                  "усыпляет systemd.");
    const std::string result = RecordValue(r, "result");
    if (result == "armed") {
        const auto armed = ParseUtcStamp(RecordValue(r, "moment"));
        std::string text = FillIn(
            Tr("Крючок сна завёл часы %1 на %2."),
            {RecordValue(r, "clock"), armed ? LocalMomentText(*armed) : RecordValue(r, "moment")});
        if (!wokeByAlarm)
            text += " " + std::string(Tr("Часы были заведены, а компьютер от них не проснулся: "
                                         "их будильник не будит этот компьютер (см. zornik "
                                         "--check-wake)."));
        return text;
    }
    if (result == "other")
        return Tr("Крючок сна завёл часы на более раннее пробуждение другого пользователя.");
    if (result == "kept")
        return FillIn(Tr("Крючок сна оставил в часах %1 уже стоявший будильник на %2."),
                      {RecordValue(r, "clock"), RecordValue(r, "moment")});
    return FillIn(Tr("Крючок сна не завёл часы: %1."), {RecordValue(r, "reason")});
}

TFileTime FileTimeOfUtc(int64_t seconds) {
    return static_cast<TFileTime>(seconds + 11644473600LL) * 10000000ULL;
}

} // namespace

std::optional<int64_t> ParseUtcStamp(const std::string& text) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%c%n", &year, &month, &day, &hour,
                    &minute, &second, &zone, &used) != 7 ||
        zone != 'Z' || static_cast<size_t>(used) != text.size() || month < 1 || month > 12 ||
        day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

TWakeCommand ParseWakeCommand(int argc, const char* const* argv) {
    TWakeCommand command;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check-wake") == 0) {
            command.Kind = TWakeCommand::Check;
            return command;
        }
        if (std::strcmp(argv[i], "--test-wake") == 0) {
            command.Kind = TWakeCommand::Test;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                char* end = nullptr;
                const long seconds = std::strtol(argv[i + 1], &end, 10);
                if (*end != '\0' || seconds < 30 || seconds > 86400) {
                    command.Kind = TWakeCommand::Invalid;
                    return command;
                }
                command.Seconds = static_cast<int>(seconds);
            }
            return command;
        }
    }
    return command;
}

TWakeCommandResult InvalidWakeCommand() {
    return {2, std::string(Tr("--test-wake ждёт число секунд, не меньше 30 (по умолчанию 90).")) +
                   "\n"};
}

TWakeCommandResult RunCheckWake() {
    const TSystemWakeFacts facts = ReadSystemWakeFacts();
    const TWakeReport report =
        facts.IsLinux ? JudgeLinuxWake(facts.LinuxFacts) : JudgeWindowsWake(facts.WindowsFacts);
    return {static_cast<int>(report.Verdict), FormatWakeReport(report)};
}

TWakeCommandResult JudgeWakeTest(const TWakeTestFacts& facts) {
    TWakeCommandResult result;
    const std::string armed =
        FillIn(Tr("Будильник был заведён на %1."), {LocalMomentText(facts.Moment)});
    if (!facts.Slept) {
        result.Status = 2;
        result.Text = armed + " " +
                      FillIn(Tr("Компьютер не уснул: запрос ждущего режима отклонён (%1)."),
                             {facts.Error.empty() ? std::string("?") : facts.Error});
        return {2, result.Text + "\n"};
    }
    const int64_t after = facts.Resumed - facts.Moment;
    std::string text = armed + " ";
    if (after >= -1 && after <= kOnTimeSeconds) {
        result.Status = 0;
        text += FillIn(Tr("Компьютер проснулся по своему будильнику в %1 (через %2 с после "
                          "него)."),
                       {LocalMomentText(facts.Resumed), std::to_string(after < 0 ? 0 : after)});
    } else if (after < 0) {
        result.Status = 1;
        text += FillIn(Tr("Компьютер проснулся, но не по своему будильнику: в %1, за %2 с до "
                          "него (клавиша, крышка, сеть?)."),
                       {LocalMomentText(facts.Resumed), std::to_string(-after)});
    } else {
        result.Status = 1;
        text += FillIn(Tr("Компьютер проснулся, но не по своему будильнику: в %1, через %2 с "
                          "после него; будильник его не разбудил."),
                       {LocalMomentText(facts.Resumed), std::to_string(after)});
    }
    const std::string hook = HookSentence(facts, result.Status == 0);
    if (!hook.empty())
        text += " " + hook;
    result.Text = text + "\n";
    return result;
}

TWakeCommandResult RunTestWake(int seconds) {
    // The timer's moment goes to the wake service on this process's own
    // connection, beside the running program's: nothing of it is touched.
    TWakeTestFacts facts;
#if defined(_WIN32)
    facts.HookKnown = false;
#else
    facts.HookKnown = true;
#endif
    facts.Moment = static_cast<int64_t>(std::time(nullptr)) + seconds;
    {
        const TWaitableTimer timer = CreateWaitableTimer();
        if (!timer || !SetWaitableTimer(
                          timer, FileTimeOfUtc(facts.Moment), 0, [] {}, true))
            return {2, std::string(Tr("Не удалось завести таймер пробуждения.")) + "\n"};
        facts.Requested = static_cast<int64_t>(std::time(nullptr));
        facts.Slept = SuspendForWakeTest();
        facts.Resumed = static_cast<int64_t>(std::time(nullptr));
        facts.Error = LastPowerError();
        CancelWaitableTimer(timer);
    }
    if (facts.HookKnown)
        facts.LastSleep = ReadHookLastSleep();
    return JudgeWakeTest(facts);
}
