// The wake scheduler: which writes restart its worker, and what the worker
// does with real short timers on the main thread's headless loop.

#include "platform/framework/application.h"
#include "platform/framework/headless_loop.h"
#include "platform/kernel/recording_power.h"
#include "platform/kernel/wait.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/exceptions.h"
#include "scheduler/pwrAPM.h"
#include "tests/support/recording_desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// 11 October 2007, 18:00: in the past, and both halves exact in binary.
constexpr TDateTime Past = 39366.75;

// A local moment `ms` milliseconds from now.
TDateTime Soon(int ms) {
    return SystemNow() + ms / MSecsPerDay;
}

class TCountingLoop : public THeadlessLoop {
public:
    void Post(std::function<void()> call) override {
        ++posts;
        THeadlessLoop::Post(std::move(call));
    }
    std::atomic<int> posts{0};
};

// Counts restarts, and lets a test choose the kind of worker.
class TTestScheduler : public TpwrAPMScheduler {
public:
    using TpwrAPMScheduler::TpwrAPMScheduler;
    void RestartThread() override {
        ++restarts;
        TpwrAPMScheduler::RestartThread();
    }
    int restarts = 0;
    std::function<std::shared_ptr<TWaitTimerThread>(TpwrAPMScheduler*)> makeWorker;

protected:
    std::shared_ptr<TWaitTimerThread> CreateWaitTimerThread() override {
        return makeWorker ? makeWorker(this) : TpwrAPMScheduler::CreateWaitTimerThread();
    }
};

// A worker that, once armed, sleeps without alerts, so that every timer due
// meanwhile has its completion run in the same wait.
class TLateWaitingWorker : public TWaitTimerThread {
public:
    TLateWaitingWorker(TpwrAPMScheduler* scheduler, uint32_t sleepMs)
        : TWaitTimerThread(scheduler), sleepMs_(sleepMs) {}

protected:
    void ArmTimers() override {
        TWaitTimerThread::ArmTimers();
        Sleep(sleepMs_);
    }

private:
    uint32_t sleepMs_;
};

class SchedulerTest : public testing::Test {
protected:
    SchedulerTest() : app(loop, desktop), previous(Application) {
        app.Title = "Зорник";
        Application = &app;
    }
    ~SchedulerTest() override {
        scheduler.reset();
        // Every worker has ended before the application goes.
        EXPECT_TRUE(loop.RunUntil([] { return TWaitTimerThread::AliveCount() == 0; }, 10000));
        loop.ProcessMessages();
        Application = previous;
    }

    TTestScheduler& Make() {
        scheduler = std::make_unique<TTestScheduler>(nullptr);
        return *scheduler;
    }

    // Records handler runs (main thread) for ordering checks.
    void Record(const std::string& what) {
        std::lock_guard lock(mutex);
        events.push_back(what);
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }

    TCountingLoop loop;
    TRecordingDesktop desktop;
    TApplication app;
    TApplication* previous;
    TScopedRecordingPower power;
    std::unique_ptr<TTestScheduler> scheduler;
    std::mutex mutex;
    std::vector<std::string> events;
};

// ---- setters ----

struct TSetterCase {
    const char* name;
    std::function<void(TTestScheduler&)> write;
    int restarts;
    bool workerAfter;
    TDateTime wakeUpAfter;
};

TEST_F(SchedulerTest, SettersRestartOnlyOnAnExactChange) {
    const TSetterCase cases[] = {
        {"Enabled unchanged", [](auto& s) { s.SetEnabled(true); }, 0, true, Past},
        {"Enabled off", [](auto& s) { s.SetEnabled(false); }, 1, false, Past},
        {"moment unchanged", [](auto& s) { s.SetWakeUpDateTime(Past); }, 0, true, Past},
        {"moment changed", [](auto& s) { s.SetWakeUpDateTime(Past + 1); }, 1, true, Past + 1},
        {"Time with another date only", [](auto& s) { s.WakeUpOptions()->SetTime(Past + 10); }, 0,
         true, Past},
        {"Time changed", [](auto& s) { s.WakeUpOptions()->SetTime(0.5); }, 1, true, 39366.5},
        {"Date with another time only", [](auto& s) { s.WakeUpOptions()->SetDate(39366.25); }, 0,
         true, Past},
        {"Date changed", [](auto& s) { s.WakeUpOptions()->SetDate(39400.5); }, 1, true, 39400.75},
        {"Mode unchanged", [](auto& s) { s.WakeUpOptions()->SetMode(tmOneTime); }, 0, true, Past},
        {"Mode changed", [](auto& s) { s.WakeUpOptions()->SetMode(tmEveryDay); }, 1, true, Past},
        {"options Enabled unchanged", [](auto& s) { s.WakeUpOptions()->SetEnabled(true); }, 0, true,
         Past},
        {"options Enabled off", [](auto& s) { s.WakeUpOptions()->SetEnabled(false); }, 1, false,
         Past},
        {"Forced", [](auto& s) { s.SuspendOptions()->SetForced(false); }, 0, true, Past},
        {"About and handlers",
         [](auto& s) {
             s.About = "about";
             s.OnWakeUp = [](TObject*) {};
             s.OnSuspend = [](TObject*) {};
         },
         0, true, Past},
        {"SuspendOptions with itself", [](auto& s) { s.SetSuspendOptions(s.SuspendOptions()); }, 0,
         true, Past},
        {"WakeUpOptions with itself", [](auto& s) { s.SetWakeUpOptions(s.WakeUpOptions()); }, 0,
         true, Past},
        {"suspend moment", [](auto& s) { s.SetSuspendDateTime(Past); }, 1, true, Past},
    };
    for (const TSetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestScheduler& s = Make();
        s.SetWakeUpDateTime(Past);
        ASSERT_TRUE(s.Thread());
        s.restarts = 0;
        const auto started = TWaitTimerThread::StartedCount();
        c.write(s);
        EXPECT_EQ(s.restarts, c.restarts);
        EXPECT_EQ(TWaitTimerThread::StartedCount() - started,
                  c.workerAfter ? static_cast<unsigned long>(c.restarts) : 0ul);
        EXPECT_EQ(s.Thread() != nullptr, c.workerAfter);
        EXPECT_EQ(s.WakeUpDateTime(), c.wakeUpAfter);
    }
}

TEST_F(SchedulerTest, OptionsWritesCopyTheSettings) {
    TpwrAPMScheduler spare(nullptr);
    spare.SetEnabled(false);
    spare.SetSuspendDateTime(Past + 2);
    spare.SuspendOptions()->SetMode(tmEveryWeek);
    spare.SuspendOptions()->SetForced(false);
    spare.SetWakeUpDateTime(Past + 3);
    spare.WakeUpOptions()->SetEnabled(false);
    spare.WakeUpOptions()->SetMode(tmEveryDay);

    TTestScheduler& s = Make();
    s.SetSuspendOptions(spare.SuspendOptions());
    EXPECT_EQ(s.restarts, 1);
    EXPECT_EQ(s.SuspendDateTime(), Past + 2);
    EXPECT_EQ(s.SuspendOptions()->Mode(), tmEveryWeek);
    EXPECT_FALSE(s.SuspendOptions()->Forced());
    EXPECT_TRUE(s.Thread());
    s.SetWakeUpOptions(spare.WakeUpOptions());
    EXPECT_EQ(s.restarts, 2);
    EXPECT_EQ(s.WakeUpDateTime(), Past + 3);
    EXPECT_FALSE(s.WakeUpOptions()->Enabled());
    EXPECT_EQ(s.WakeUpOptions()->Mode(), tmEveryDay);
}

TEST_F(SchedulerTest, AWorkerExistsOnlyWhenTheSettingsCallForOne) {
    struct Case {
        const char* name;
        bool enabled, suspendEnabled, wakeUpEnabled;
        TDateTime suspendAt, wakeUpAt;
        bool worker;
    };
    const Case cases[] = {
        {"nothing set", true, true, true, 0, 0, false},
        {"switched off", false, true, true, Past, Past, false},
        {"both sides off", true, false, false, Past, Past, false},
        {"wake-up only", true, false, true, 0, Past, true},
        {"suspend only", true, true, false, Past, 0, true},
        {"wake-up side off, its moment only", true, true, false, 0, Past, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestScheduler& s = Make();
        s.BeginLoading();
        s.SetEnabled(c.enabled);
        s.SuspendOptions()->SetEnabled(c.suspendEnabled);
        s.WakeUpOptions()->SetEnabled(c.wakeUpEnabled);
        s.SetSuspendDateTime(c.suspendAt);
        s.SetWakeUpDateTime(c.wakeUpAt);
        s.EndReading();
        s.Loaded();
        EXPECT_EQ(s.Thread() != nullptr, c.worker);
    }
    // Switching on starts the worker the settings call for.
    TTestScheduler& s = Make();
    s.SetEnabled(false);
    s.SetWakeUpDateTime(Past);
    EXPECT_FALSE(s.Thread());
    s.SetEnabled(true);
    EXPECT_TRUE(s.Thread());
}

TEST_F(SchedulerTest, MomentZeroIsUnset) {
    TTestScheduler& s = Make();
    s.WakeUpOptions()->SetTime(0.0);
    EXPECT_EQ(s.restarts, 0);
    s.WakeUpOptions()->SetDate(0.0);
    EXPECT_EQ(s.restarts, 0);
    // A time of day alone is a moment on 30 December 1899: set.
    s.WakeUpOptions()->SetTime(0.25);
    EXPECT_EQ(s.WakeUpDateTime(), 0.25);
    EXPECT_TRUE(s.Thread());
    s.WakeUpOptions()->SetDate(39366.0);
    EXPECT_EQ(s.WakeUpDateTime(), 39366.25);
    EXPECT_EQ(s.restarts, 2);
}

TEST_F(SchedulerTest, ReadingSuppressesRestartsAndLoadedStartsOneWorker) {
    TTestScheduler& s = Make();
    const auto started = TWaitTimerThread::StartedCount();
    s.BeginLoading();
    s.SuspendOptions()->SetEnabled(false);
    s.SetWakeUpDateTime(39366.32291666666);
    s.WakeUpOptions()->SetDate(39366.0);
    s.WakeUpOptions()->SetTime(0.3229166666642413);
    s.SetEnabled(false);
    s.SetEnabled(true);
    EXPECT_EQ(TWaitTimerThread::StartedCount(), started);
    EXPECT_FALSE(s.Thread());
    s.EndReading();
    s.Loaded();
    EXPECT_EQ(TWaitTimerThread::StartedCount(), started + 1);
    EXPECT_TRUE(s.Thread());
    EXPECT_FALSE(s.InState(csLoading));
}

TEST_F(SchedulerTest, DesigningNeverHasAWorker) {
    TTestScheduler& s = Make();
    s.SetDesigning(true);
    s.SetWakeUpDateTime(Past);
    s.Loaded();
    EXPECT_FALSE(s.Thread());
}

TEST_F(SchedulerTest, DestructionStopsTheWorkerAndStartsNone) {
    TTestScheduler& s = Make();
    s.SetWakeUpDateTime(Past);
    std::weak_ptr<TWaitTimerThread> worker = s.Thread();
    const auto started = TWaitTimerThread::StartedCount();
    scheduler.reset();
    EXPECT_EQ(TWaitTimerThread::StartedCount(), started);
    EXPECT_TRUE(loop.RunUntil([&] { return worker.expired(); }, 5000));
}

// ---- the worker, with real timers ----

TEST_F(SchedulerTest, WakeUpRaisesOnWakeUpOnceOnTheMainThread) {
    TTestScheduler& s = Make();
    int calls = 0;
    TObject* sender = nullptr;
    std::thread::id calledOn;
    s.OnWakeUp = [&](TObject* Sender) {
        ++calls;
        sender = Sender;
        calledOn = std::this_thread::get_id();
    };
    s.SetWakeUpDateTime(Soon(300));
    EXPECT_TRUE(loop.RunUntil([&] { return calls > 0; }, 5000));
    loop.RunFor(300);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &s);
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    ASSERT_TRUE(s.Thread());
    EXPECT_FALSE(s.Thread()->Finished()) << "a one-time worker waits for its stop";
}

TEST_F(SchedulerTest, PastMomentsDoNotFire) {
    // A one-time moment never fires; a periodic one loses its first expiry
    // (the next would come a day or a week later).
    for (TDateTime moment : {39366.32291666666, Soon(-1000), Soon(3), -200000.0})
        for (TpwrAPMTimerMode mode : {tmOneTime, tmEveryDay, tmEveryWeek}) {
            SCOPED_TRACE(moment);
            SCOPED_TRACE(mode);
            TTestScheduler& s = Make();
            s.SuspendOptions()->SetMode(mode);
            s.WakeUpOptions()->SetMode(mode);
            int calls = 0;
            s.OnWakeUp = [&](TObject*) { ++calls; };
            s.OnSuspend = [&](TObject*) { ++calls; };
            s.SetSuspendDateTime(moment);
            s.SetWakeUpDateTime(moment);
            loop.RunFor(150);
            EXPECT_EQ(calls, 0);
            ASSERT_TRUE(s.Thread());
            EXPECT_FALSE(s.Thread()->Finished());
        }
    EXPECT_TRUE(power.power.Calls().empty());
}

TEST_F(SchedulerTest, StopWhileWaitingEndsTheWorkerWithoutDispatching) {
    TTestScheduler& s = Make();
    int calls = 0;
    s.OnWakeUp = [&](TObject*) { ++calls; };
    s.SetWakeUpDateTime(Soon(400));
    auto worker = s.Thread();
    loop.RunFor(50);
    s.SetEnabled(false);
    worker->WaitFor();
    worker.reset();
    loop.RunFor(600);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TWaitTimerThread::AliveCount(), 0);
}

TEST_F(SchedulerTest, HandlerExceptionsAreReportedAndTheWorkerStays) {
    struct Case {
        const char* name;
        bool abort;
        bool hook;
        std::vector<std::string> boxes;
        std::vector<std::string> hooked;
    };
    const Case cases[] = {
        {"error box", false, false, {"bad time."}, {}},
        {"OnException", false, true, {}, {"bad time"}},
        {"EAbort silent", true, false, {}, {}},
        {"EAbort silent with a hook", true, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxesBefore = desktop.ErrorBoxes().size();
        std::vector<std::string> hooked;
        TObject* hookSender = nullptr;
        app.OnException = nullptr;
        if (c.hook)
            app.OnException = [&](TObject* Sender, const Exception& E) {
                EXPECT_EQ(std::this_thread::get_id(), MainThreadID);
                hookSender = Sender;
                hooked.push_back(E.Message());
            };
        TTestScheduler& s = Make();
        int calls = 0;
        s.OnWakeUp = [&](TObject*) {
            ++calls;
            if (c.abort)
                throw EAbort();
            throw EConvertError("bad time");
        };
        s.SetWakeUpDateTime(Soon(200));
        EXPECT_TRUE(loop.RunUntil([&] { return calls > 0; }, 5000));
        // The report is posted by the worker after the handler returned.
        loop.RunFor(300);
        std::vector<std::string> boxes;
        for (std::size_t i = boxesBefore; i < desktop.ErrorBoxes().size(); ++i) {
            boxes.push_back(desktop.ErrorBoxes()[i].Text);
            EXPECT_EQ(desktop.ErrorBoxes()[i].Caption, "Зорник");
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(hooked, c.hooked);
        if (!c.hooked.empty()) {
            EXPECT_EQ(hookSender, s.Thread().get());
        }
        ASSERT_TRUE(s.Thread());
        EXPECT_FALSE(s.Thread()->Finished());
        EXPECT_FALSE(s.Thread()->FatalException());
    }
    app.OnException = nullptr;
}

TEST_F(SchedulerTest, SuspendComesFirstThenThePowerRequestThenWakeUp) {
    for (bool forced : {true, false}) {
        SCOPED_TRACE(forced);
        power.power.ClearCalls();
        events.clear();
        TTestScheduler& s = Make();
        s.makeWorker = [](TpwrAPMScheduler* owner) {
            return TThread::New<TLateWaitingWorker>(owner, 800);
        };
        auto powerCalls = [&] {
            std::string joined;
            for (const auto& call : power.power.Calls())
                if (call.rfind("SetSystemPowerState", 0) == 0)
                    joined += call;
            return joined;
        };
        s.OnSuspend = [&](TObject*) { Record("suspend [" + powerCalls() + "]"); };
        s.OnWakeUp = [&](TObject*) { Record("wakeup [" + powerCalls() + "]"); };
        s.SuspendOptions()->SetForced(forced);
        s.SetEnabled(false);
        const TDateTime moment = Soon(300);
        s.SetSuspendDateTime(moment);
        s.SetWakeUpDateTime(moment);
        s.SetEnabled(true);
        EXPECT_TRUE(loop.RunUntil([&] { return Events().size() >= 2; }, 5000));
        const std::string request = forced ? "SetSystemPowerState(suspend=1,force=1)"
                                           : "SetSystemPowerState(suspend=1,force=0)";
        EXPECT_EQ(Events(), (std::vector<std::string>{"suspend []", "wakeup [" + request + "]"}));
    }
}

TEST_F(SchedulerTest, SuspendHandlerExceptionSkipsThePowerRequest) {
    TTestScheduler& s = Make();
    int calls = 0;
    s.OnSuspend = [&](TObject*) {
        ++calls;
        throw EConvertError("no");
    };
    s.SetSuspendDateTime(Soon(200));
    EXPECT_TRUE(loop.RunUntil([&] { return !desktop.ErrorBoxes().empty(); }, 5000));
    EXPECT_EQ(calls, 1);
    loop.RunFor(100);
    for (const auto& call : power.power.Calls())
        EXPECT_EQ(call.find("SetSystemPowerState"), std::string::npos) << call;
}

TEST_F(SchedulerTest, DispatchQueuedWhenTheSchedulerDiesNeverRuns) {
    TTestScheduler& s = Make();
    int calls = 0;
    s.OnWakeUp = [&](TObject*) { ++calls; };
    const int postsBefore = loop.posts;
    s.SetWakeUpDateTime(Soon(150));
    // The worker's dispatch is queued, and nobody runs the loop yet.
    for (int i = 0; i < 500 && loop.posts == postsBefore; ++i)
        Sleep(10);
    ASSERT_GT(loop.posts, postsBefore);
    scheduler.reset();
    loop.ProcessMessages();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(loop.RunUntil([] { return TWaitTimerThread::AliveCount() == 0; }, 5000));
}

// ---- lifetime under stress (run under the sanitizers) ----

TEST_F(SchedulerTest, ThousandsOfRestartsLeaveNothingBehind) {
    TTestScheduler& s = Make();
    std::atomic<int> calls{0};
    s.OnWakeUp = [&](TObject* Sender) {
        EXPECT_EQ(Sender, scheduler.get());
        ++calls;
    };
    for (int i = 0; i < 3000; ++i) {
        // Alternately long past and due within a few milliseconds, so some
        // workers dispatch while others are being stopped.
        s.SetWakeUpDateTime(i % 2 ? Past + i : Soon(i % 7));
        if (i % 3 == 0)
            s.WakeUpOptions()->SetMode(i % 2 ? tmEveryDay : tmOneTime);
        if (i % 50 == 0)
            loop.ProcessMessages();
    }
    scheduler.reset();
    loop.ProcessMessages();
    EXPECT_TRUE(loop.RunUntil([] { return TWaitTimerThread::AliveCount() == 0; }, 20000));
}

TEST_F(SchedulerTest, DestroyingAtAnyPointOfADispatchIsSafe) {
    for (int i = 0; i < 150; ++i) {
        TTestScheduler& s = Make();
        bool alive = true;
        s.OnWakeUp = [&alive](TObject*) { EXPECT_TRUE(alive); };
        s.SetWakeUpDateTime(Soon(i % 15));
        Sleep(i % 23);
        if (i % 3 == 0)
            loop.ProcessMessages();
        scheduler.reset();
        alive = false;
        loop.ProcessMessages();
    }
    EXPECT_TRUE(loop.RunUntil([] { return TWaitTimerThread::AliveCount() == 0; }, 20000));
}

// ---- helpers ----

TEST(WaitTimerThread, TimerPeriodByMode) {
    EXPECT_EQ(TWaitTimerThread::TimerPeriod(tmOneTime), 0u);
    EXPECT_EQ(TWaitTimerThread::TimerPeriod(tmEveryDay), 86400000u);
    EXPECT_EQ(TWaitTimerThread::TimerPeriod(tmEveryWeek), 604800000u);
    EXPECT_EQ(TWaitTimerThread::TimerPeriod(static_cast<TpwrAPMTimerMode>(7)), 0u);
}

TEST(WaitTimerThread, MomentsBefore1601AreLongPast) {
    EXPECT_EQ(TWaitTimerThread::DateTimeToUTCFileTime(-109206.0), 0u);
    EXPECT_EQ(TWaitTimerThread::DateTimeToUTCFileTime(-700000.0), 0u);
    EXPECT_EQ(TWaitTimerThread::DateTimeToUTCFileTime(std::nan("")), 0u);
    // A moment of today lies between 2000 and 2100.
    const TFileTime now = TWaitTimerThread::DateTimeToUTCFileTime(SystemNow());
    EXPECT_GT(now, 125911584000000000ull);
    EXPECT_LT(now, 157469184000000000ull);
}

} // namespace
