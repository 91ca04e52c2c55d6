// What the wake scheduler costs: a restart (stop the worker, start a fresh
// one that arms its timer), and an armed worker waiting for its moment,
// which should cost no CPU at all.

#include "platform/runtime/clock.h"
#include "scheduler/pwrAPM.h"
#include "tests/support/app_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// An hour ahead: armed, never due while the benchmark runs.
TDateTime InAnHour() {
    return Now() + 1.0 / 24;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void WaitForWorkersToEnd(TAppFixture& app) {
    app.Loop.RunUntil([] { return TWaitTimerThread::AliveCount() == 0; }, 10000);
}

// One restart: the stop request to the old worker and a new worker armed.
void BM_RestartThread(benchmark::State& state) {
    TAppFixture app;
    {
        TpwrAPMScheduler scheduler(nullptr);
        scheduler.SetWakeUpDateTime(InAnHour());
        for (auto _ : state) {
            scheduler.RestartThread();
            app.Loop.ProcessMessages();
        }
    }
    WaitForWorkersToEnd(app);
}
BENCHMARK(BM_RestartThread)->Unit(benchmark::kMicrosecond);

// CPU used by the process while one worker waits for a moment an hour ahead,
// per second of waiting (the main thread sleeps meanwhile).
void BM_ArmedWorkerIdleCpu(benchmark::State& state) {
    TAppFixture app;
    {
        TpwrAPMScheduler scheduler(nullptr);
        scheduler.SetWakeUpDateTime(InAnHour());
        // Let it finish arming (its 10 ms polls) before measuring.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double cpu = 0;
        for (auto _ : state) {
            const double before = ProcessCpuSeconds();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            cpu += ProcessCpuSeconds() - before;
        }
        state.counters["cpu_ms_per_s"] =
            benchmark::Counter(cpu * 1000 / state.iterations(), benchmark::Counter::kDefaults);
    }
    WaitForWorkersToEnd(app);
}
BENCHMARK(BM_ArmedWorkerIdleCpu)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
