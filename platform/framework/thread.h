#pragma once
// TThread: a worker thread with the framework's life cycle.
//
// A thread is shared-owned: create it with TThread::New, which hands one
// reference to the running thread. The thread starts suspended or running as
// asked; Execute runs once it is resumed, unless it was asked to terminate
// before that. When it ends, the thread drops its own reference, so a thread
// that nobody else holds frees itself then, on its own thread; one that is
// still referenced stays valid for its holders.

#include "platform/framework/component.h"
#include "platform/runtime/exceptions.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The thread that runs the main loop: the one that initialised the program.
extern const std::thread::id MainThreadID;

// A thread operation that cannot be done, such as a Synchronize with no
// application whose main thread could run the call.
class EThread : public Exception {
public:
    using Exception::Exception;
};

// Runs the synchronized calls that workers have handed to the main thread and
// are waiting for; the main loop does this by itself. Main thread only (does
// nothing elsewhere). Returns whether a call ran.
bool CheckSynchronize();

class TThread : public TObject, public std::enable_shared_from_this<TThread> {
public:
    explicit TThread(bool CreateSuspended);
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Constructs a T and starts its operating-system thread.
    template <class T, class... Args> static std::shared_ptr<T> New(Args&&... args) {
        auto thread = std::make_shared<T>(std::forward<Args>(args)...);
        thread->Start();
        return thread;
    }

    // Lets a suspended thread run. Resuming a running thread does nothing.
    void Resume();
    bool Suspended() const;

    // Sets the terminate request, which Execute polls through Terminated.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

    // The thread drops its own reference when it ends whatever this says; a
    // thread that should free itself must simply not be held by anyone else.
    // Kept as the property its users set.
    bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_.store(value); }

    // Applied to the system thread when it starts, and at once while it runs.
    TThreadPriority Priority() const { return priority_.load(); }
    void SetPriority(TThreadPriority value);

    // Blocks until the thread has ended. Not from the thread itself. On the
    // main thread the thread's synchronized calls (and any other thread's)
    // keep running meanwhile, so a worker inside Synchronize can end.
    void WaitFor();
    bool Finished() const;

    // Threads started and not yet ended.
    static long RunningCount();
    // Blocks until every started thread has ended, running their
    // synchronized calls meanwhile when called on the main thread. For the
    // program's end: after it no worker can reach what the program is about
    // to destroy (the application, the power back end).
    static void WaitForAll();

    // Raised on the main thread when the thread ends (through Synchronize).
    TNotifyEvent OnTerminate;

    // The exception that left Execute, if any.
    std::exception_ptr FatalException() const;

protected:
    virtual void Execute() = 0;
    // Runs OnTerminate, if set, on the main thread.
    virtual void DoTerminate();

    // Runs `method` on the main thread (through Application's main loop, or
    // a WaitFor there) and blocks until it has run; an exception it raised is
    // raised again here. On the main thread itself it runs at once. A call
    // that the main loop drops without running (the loop is gone) returns
    // without effect. With no Application, EThread: the call never runs on
    // the worker.
    void Synchronize(const std::function<void()>& method);

private:
    void Start();
    // Counts the thread as running once it is both started and resumed.
    void CountIfRunning();
    static void Routine(std::shared_ptr<TThread> self);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool suspended_;
    std::atomic<bool> finished_{false}; // written under mutex_
    bool started_ = false;
    bool counted_ = false;
    uint64_t systemId_ = 0; // while running
    std::exception_ptr fatalException_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<TThreadPriority> priority_{tpNormal};
};
