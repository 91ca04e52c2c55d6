// A storm of scheduler restarts in the real program's loop: what one restart
// costs, and whether every stopped worker gives back its thread and its
// descriptors.
//
//   restart_storm [restarts]         (default 10000)
//
// Prints one line: restarts, microseconds per restart (mean, median, worst),
// the most workers alive at once, the wait for the stopped ones to end, and
// the process's threads and open descriptors before and after.

#include "platform/framework/application.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_main_loop.h"
#include "platform/runtime/clock.h"
#include "scheduler/pwrAPM.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long Entries(const char* folder) {
    long n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The thread count once it has held still for 100 ms (at most 5 s): a
// worker is gone a moment before its system thread has quite returned.
long SettledThreads() {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    long count = Entries("/proc/self/task");
    for (int still = 0; still < 10 && Clock::now() < deadline; ++still) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long now = Entries("/proc/self/task");
        if (now != count) {
            count = now;
            still = -1;
        }
    }
    return count;
}

// Until only the current worker is left; false at the deadline.
bool WaitForStoppedWorkers(TMainLoop& loop, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (TWaitTimerThread::AliveCount() > 1) {
        if (Clock::now() >= deadline)
            return false;
        loop.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    loop.ProcessMessages();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int restarts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qtApp(argc, argv);
    TQtMainLoop loop;
    TQtDesktop desktop;
    TApplication application(loop, desktop);
    Application = &application;

    long threadsBefore, fdsBefore, threadsAfter, fdsAfter, peakAlive = 0;
    std::vector<double> times;
    times.reserve(restarts);
    double endWaitMs, settleMs;
    bool ended;
    {
        TpwrAPMScheduler scheduler(nullptr);
        // An hour ahead: armed, never due during the storm.
        scheduler.SetWakeUpDateTime(Now() + 1.0 / 24);
        // Whatever the toolkit starts lazily is started before counting.
        for (int i = 0; i < 20; ++i)
            scheduler.RestartThread();
        WaitForStoppedWorkers(loop, std::chrono::seconds(10));
        threadsBefore = SettledThreads();
        fdsBefore = Entries("/proc/self/fd");

        for (int i = 0; i < restarts; ++i) {
            const auto start = Clock::now();
            scheduler.RestartThread();
            times.push_back(Micros(Clock::now() - start));
            peakAlive = std::max(peakAlive, TWaitTimerThread::AliveCount());
            if (i % 100 == 99)
                loop.ProcessMessages();
        }
        const auto waitStart = Clock::now();
        ended = WaitForStoppedWorkers(loop, std::chrono::seconds(60));
        endWaitMs = Micros(Clock::now() - waitStart) / 1000;
        // A worker is gone before its system thread has quite returned: give
        // the last ones a moment (a thread that never ends shows as a
        // difference).
        const auto settleStart = Clock::now();
        while (Entries("/proc/self/task") > threadsBefore &&
               Clock::now() - settleStart < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        settleMs = Micros(Clock::now() - settleStart) / 1000;
        threadsAfter = Entries("/proc/self/task");
        fdsAfter = Entries("/proc/self/fd");
    }
    TWaitTimerThread::WaitForEndingWorkers(10000);
    Application = nullptr;

    double sum = 0;
    for (double t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    std::printf(
        "restarts=%d mean_us=%.1f median_us=%.1f worst_us=%.1f peak_alive=%ld "
        "end_wait_ms=%.1f thread_exit_ms=%.1f threads_before=%ld threads_after=%ld fds_before=%ld "
        "fds_after=%ld all_ended=%d\n",
        restarts, sum / restarts, times[times.size() / 2], times.back(), peakAlive, endWaitMs,
        settleMs, threadsBefore, threadsAfter, fdsBefore, fdsAfter, ended ? 1 : 0);
    return ended && threadsBefore == threadsAfter && fdsBefore == fdsAfter ? 0 : 1;
}
