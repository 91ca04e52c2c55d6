// Wake-up latency of the real scheduler in the real program's loop: from the
// due time of a wake timer to OnWakeUp entering on the main thread.
//
//   wake_latency [wake-ups] [--floor]       (default 120 wake-ups)
//
// A few schedulers take turns, their moments due a little apart, each armed
// again after its wake-up, until the count is reached. Each worker arms a
// real timerfd; its completion is handed to the Qt main loop as the program's
// DoWakeUp. With --floor, the least this path can cost on this machine: one
// bare thread waits on a timerfd for the same due times and posts straight to
// the Qt main loop. Prints one line of figures in milliseconds:
//   wakeups=N missed=M median=.. p90=.. p99=.. worst=.. mean=..

#include "platform/framework/application.h"
#include "platform/framework/thread.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_main_loop.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/datetime.h"
#include "scheduler/pwrAPM.h"

#include <QApplication>
#include <QTimer>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Schedulers whose moments are pending at once, and the distance between
// neighbouring moments: every moment lies well past its worker's arming.
constexpr int Schedulers = 4;
constexpr int SpacingMs = 47;
constexpr double MsPerDay = 86400000.0;
// 1 January 1970 in file time.
constexpr long long UnixEpochFileTime = 116444736000000000LL;

long long RealtimeNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The due time the worker arms for `moment`, as Unix nanoseconds.
long long DueNs(TDateTime moment) {
    return (static_cast<long long>(TWaitTimerThread::DateTimeToUTCFileTime(moment)) -
            UnixEpochFileTime) *
           100;
}

double Percentile(std::vector<double> sorted, double p) {
    const size_t i =
        std::min(sorted.size() - 1, static_cast<size_t>(p * (sorted.size() - 1) + 0.5));
    return sorted[i];
}

// The floor: a plain thread, a plain timerfd, a plain post to the main loop.
void MeasureFloor(TMainLoop& loop, int wanted, std::vector<double>& latencies) {
    int timer = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
    if (timer < 0)
        timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    std::thread waiter([&] {
        long long due = RealtimeNs() + 300000000LL;
        for (int i = 0; i < wanted; ++i, due += SpacingMs * 1000000LL) {
            itimerspec at{};
            at.it_value.tv_sec = due / 1000000000LL;
            at.it_value.tv_nsec = due % 1000000000LL;
            timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr);
            pollfd p{timer, POLLIN, 0};
            while (poll(&p, 1, -1) < 0) {
            }
            uint64_t expiries;
            [[maybe_unused]] auto n = read(timer, &expiries, sizeof expiries);
            loop.Post([&, due] {
                latencies.push_back((RealtimeNs() - due) / 1e6);
                if (static_cast<int>(latencies.size()) >= wanted)
                    Application->Terminate();
            });
        }
    });
    Application->Run();
    waiter.join();
    close(timer);
}

struct TSlot {
    std::unique_ptr<TpwrAPMScheduler> Scheduler;
    TDateTime Moment = 0;
    long long Due = 0;
};

} // namespace

int main(int argc, char** argv) {
    int wanted = 120;
    bool floor = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--floor") == 0)
            floor = true;
        else
            wanted = std::max(1, std::atoi(argv[i]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qtApp(argc, argv);
    TQtMainLoop loop;
    TQtDesktop desktop;
    TApplication application(loop, desktop);
    Application = &application;

    std::vector<double> latencies;
    int missed = 0;
    bool offMainThread = false;
    std::vector<TSlot> turns(Schedulers);
    if (floor) {
        MeasureFloor(loop, wanted, latencies);
        turns.clear();
    }

    // Moments in whole milliseconds, as the pickers hold them.
    auto arm = [&](TSlot& slot, TDateTime moment) {
        slot.Moment = std::round(moment * MsPerDay) / MsPerDay;
        slot.Due = DueNs(slot.Moment);
        slot.Scheduler->SetWakeUpDateTime(slot.Moment);
    };
    const TDateTime first = Now() + 300 / MsPerDay;
    for (int i = 0; i < static_cast<int>(turns.size()); ++i) {
        TSlot& slot = turns[i];
        slot.Scheduler = std::make_unique<TpwrAPMScheduler>(nullptr);
        slot.Scheduler->OnWakeUp = [&, i](TObject*) {
            const long long entered = RealtimeNs();
            if (std::this_thread::get_id() != MainThreadID)
                offMainThread = true;
            TSlot& s = turns[i];
            latencies.push_back((entered - s.Due) / 1e6);
            if (static_cast<int>(latencies.size()) >= wanted) {
                application.Terminate();
                return;
            }
            // The next turn, after this handler has returned.
            loop.Post(
                [&, i] { arm(turns[i], turns[i].Moment + Schedulers * SpacingMs / MsPerDay); });
        };
        arm(slot, first + i * SpacingMs / MsPerDay);
    }

    // A moment that never came is counted and armed again, so the run ends.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const long long now = RealtimeNs();
        for (TSlot& slot : turns) {
            if (now - slot.Due > 2000000000LL) {
                ++missed;
                arm(slot, Now() + 300 / MsPerDay);
            }
        }
    });
    if (!floor) {
        watchdog.start(500);
        application.Run();
        watchdog.stop();
    }

    turns.clear();
    TWaitTimerThread::WaitForEndingWorkers(10000);
    Application = nullptr;

    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (double l : latencies)
        sum += l;
    std::printf("wakeups=%zu missed=%d off_main_thread=%d median=%.3f p90=%.3f p99=%.3f "
                "worst=%.3f best=%.3f mean=%.3f\n",
                latencies.size(), missed, offMainThread ? 1 : 0, Percentile(latencies, 0.5),
                Percentile(latencies, 0.9), Percentile(latencies, 0.99), latencies.back(),
                latencies.front(), sum / latencies.size());
    return missed == 0 && !offMainThread ? 0 : 1;
}
