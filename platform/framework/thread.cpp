#include "platform/framework/thread.h"

#include "platform/framework/application.h"
#include "platform/kernel/thread_priority.h"

#include <chrono>
#include <deque>

// Static initialisation runs on the thread that starts the program.
const std::thread::id MainThreadID = std::this_thread::get_id();

namespace {

TThreadPriorityLevel Level(TThreadPriority priority) {
    switch (priority) {
    case tpIdle:
        return TThreadPriorityLevel::Idle;
    case tpLowest:
        return TThreadPriorityLevel::Lowest;
    case tpLower:
        return TThreadPriorityLevel::BelowNormal;
    case tpHigher:
        return TThreadPriorityLevel::AboveNormal;
    case tpHighest:
        return TThreadPriorityLevel::Highest;
    case tpTimeCritical:
        return TThreadPriorityLevel::TimeCritical;
    default:
        return TThreadPriorityLevel::Normal;
    }
}

} // namespace

namespace {

// One synchronized call. The main thread claims it and runs it; a call that
// nobody will run any more (the loop dropped its message) is abandoned. Either
// way it ends Done, which releases the worker waiting for it.
struct TSyncCall {
    explicit TSyncCall(const std::function<void()>& m) : method(m) {}

    // Lives on the waiting worker's stack, which stays until Done.
    const std::function<void()>& method;
    std::mutex mutex;
    std::condition_variable done;
    enum { Pending, Running, Done } state = Pending;
    std::exception_ptr error;

    bool Claim() {
        std::lock_guard lock(mutex);
        if (state != Pending)
            return false;
        state = Running;
        return true;
    }
    void Finish(std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            state = Done;
            error = std::move(e);
        }
        done.notify_all();
    }
    void Abandon() {
        {
            std::lock_guard lock(mutex);
            if (state != Pending)
                return;
            state = Done;
        }
        done.notify_all();
    }
};

// Held by the loop message that runs the queued calls: a message dropped
// unrun abandons its call.
struct TSyncTicket {
    explicit TSyncTicket(std::shared_ptr<TSyncCall> c) : call(std::move(c)) {}
    TSyncTicket(const TSyncTicket&) = delete;
    TSyncTicket& operator=(const TSyncTicket&) = delete;
    ~TSyncTicket() { call->Abandon(); }
    std::shared_ptr<TSyncCall> call;
};

// The calls waiting for the main thread and the count of running threads.
// `wake` tells the main thread of a new call or an ended thread.
struct TSyncState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<TSyncCall>> queue;
    long running = 0;
};

TSyncState& Sync() {
    // Never destroyed: a detached worker may still pass through here while
    // the program's statics go.
    static auto* state = new TSyncState;
    return *state;
}

bool OnMainThread() {
    return std::this_thread::get_id() == MainThreadID;
}

// How long a wait on the main thread sleeps before it looks again anyway.
constexpr auto MainThreadRecheck = std::chrono::milliseconds(50);

} // namespace

bool CheckSynchronize() {
    if (!OnMainThread())
        return false;
    // Only the calls queued now: a worker that synchronizes again at once
    // cannot keep the main thread here.
    std::deque<std::shared_ptr<TSyncCall>> calls;
    {
        std::lock_guard lock(Sync().mutex);
        calls.swap(Sync().queue);
    }
    bool ran = false;
    for (auto& call : calls) {
        if (!call->Claim())
            continue;
        std::exception_ptr error;
        try {
            call->method();
        } catch (...) {
            error = std::current_exception();
        }
        // Handed over outside the catch block, so that this thread keeps no
        // reference to the exception: the worker alone frees it.
        call->Finish(std::move(error));
        ran = true;
    }
    return ran;
}

TThread::TThread(bool CreateSuspended) : suspended_(CreateSuspended) {}

TThread::~TThread() = default;

void TThread::Start() {
    {
        std::lock_guard lock(mutex_);
        if (started_)
            return;
        started_ = true;
    }
    std::thread(Routine, shared_from_this()).detach();
    CountIfRunning();
}

void TThread::CountIfRunning() {
    // Flag and count change together, so no waiter sees a running thread
    // uncounted. Lock order: the thread's mutex, then the shared one.
    std::lock_guard lock(mutex_);
    if (!started_ || suspended_ || counted_)
        return;
    counted_ = true;
    std::lock_guard syncLock(Sync().mutex);
    ++Sync().running;
}

long TThread::RunningCount() {
    std::lock_guard lock(Sync().mutex);
    return Sync().running;
}

void TThread::Routine(std::shared_ptr<TThread> self) {
    {
        std::unique_lock lock(self->mutex_);
        self->changed_.wait(lock, [&] { return !self->suspended_; });
        self->systemId_ = CurrentSystemThreadId();
        if (self->priority_.load() != tpNormal)
            SetSystemThreadPriority(self->systemId_, Level(self->priority_.load()));
    }
    // Counted once it could run, whoever let it: this thread too, so that
    // the count never misses it.
    self->CountIfRunning();
    // A thread asked to terminate before it ran skips its work.
    if (!self->Terminated()) {
        try {
            self->Execute();
        } catch (...) {
            std::lock_guard lock(self->mutex_);
            self->fatalException_ = std::current_exception();
        }
    }
    try {
        self->DoTerminate();
    } catch (...) {
    }
    {
        std::lock_guard lock(self->mutex_);
        self->finished_ = true;
        self->systemId_ = 0;
    }
    self->changed_.notify_all();
    // The last reference frees the object here, on this thread.
    self.reset();
    // Ended only now, after its destructor: nothing of it runs any more.
    {
        std::lock_guard lock(Sync().mutex);
        --Sync().running;
    }
    Sync().wake.notify_all();
}

void TThread::SetPriority(TThreadPriority value) {
    std::lock_guard lock(mutex_);
    if (priority_.exchange(value) != value && systemId_ != 0)
        SetSystemThreadPriority(systemId_, Level(value));
}

void TThread::Resume() {
    {
        std::lock_guard lock(mutex_);
        if (!suspended_)
            return;
        suspended_ = false;
    }
    changed_.notify_all();
    CountIfRunning();
}

bool TThread::Suspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

void TThread::WaitFor() {
    if (!OnMainThread()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return finished_.load(); });
        return;
    }
    // The main thread runs the synchronized calls meanwhile: the thread may
    // be inside Synchronize, waiting for this very thread.
    auto& sync = Sync();
    for (;;) {
        CheckSynchronize();
        if (Finished())
            return;
        std::unique_lock lock(sync.mutex);
        sync.wake.wait_for(lock, MainThreadRecheck,
                           [&] { return !sync.queue.empty() || finished_.load(); });
    }
}

void TThread::WaitForAll() {
    auto& sync = Sync();
    const bool main = OnMainThread();
    for (;;) {
        if (main)
            CheckSynchronize();
        std::unique_lock lock(sync.mutex);
        if (sync.running == 0)
            return;
        sync.wake.wait_for(lock, MainThreadRecheck,
                           [&] { return sync.running == 0 || (main && !sync.queue.empty()); });
    }
}

bool TThread::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_.load();
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard lock(mutex_);
    return fatalException_;
}

void TThread::DoTerminate() {
    if (OnTerminate)
        Synchronize([this] { OnTerminate(this); });
}

void TThread::Synchronize(const std::function<void()>& method) {
    if (OnMainThread()) {
        method();
        return;
    }
    TApplication* app = Application;
    if (!app)
        throw EThread("No main thread to synchronize with");
    auto call = std::make_shared<TSyncCall>(method);
    {
        std::lock_guard lock(Sync().mutex);
        Sync().queue.push_back(call);
    }
    // A WaitFor on the main thread may be the one to run it.
    Sync().wake.notify_all();
    auto ticket = std::make_shared<TSyncTicket>(call);
    app->Loop().Post([ticket] { CheckSynchronize(); });
    ticket.reset();
    std::exception_ptr error;
    {
        std::unique_lock lock(call->mutex);
        call->done.wait(lock, [&] { return call->state == TSyncCall::Done; });
        error = std::move(call->error);
    }
    if (error)
        std::rethrow_exception(error);
}
