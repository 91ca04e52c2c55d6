#pragma once
// The main thread's message loop, as a window back end provides it (Qt, Win32,
// or the headless loop of the tests). Everything that touches controls runs
// inside it, one message at a time.

#include <functional>
#include <memory>

class TMainLoop {
public:
    virtual ~TMainLoop() = default;

    // Queues a call to run on the main thread, after the calls queued before
    // it. Safe from any thread.
    virtual void Post(std::function<void()> call) = 0;

    // Runs the loop on the calling (main) thread until Quit.
    virtual void Run() = 0;
    virtual void Quit() = 0;
    // Runs what is queued or due now, without waiting for more. Main thread.
    virtual void ProcessMessages() = 0;

    // A repeating timer: `tick` runs on the main thread every `intervalMs`
    // while the handle lives. A tick that falls due while the previous one is
    // still pending or the thread is busy is not queued a second time.
    class TTimerHandle {
    public:
        virtual ~TTimerHandle() = default;
    };
    virtual std::unique_ptr<TTimerHandle> StartTimer(unsigned intervalMs,
                                                     std::function<void()> tick) = 0;
};
