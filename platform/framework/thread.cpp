#include "platform/framework/thread.h"

#include "platform/framework/application.h"
#include "platform/kernel/thread_priority.h"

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
}

void TThread::Routine(std::shared_ptr<TThread> self) {
    {
        std::unique_lock lock(self->mutex_);
        self->changed_.wait(lock, [&] { return !self->suspended_; });
        self->systemId_ = CurrentSystemThreadId();
        if (self->priority_.load() != tpNormal)
            SetSystemThreadPriority(self->systemId_, Level(self->priority_.load()));
    }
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
}

bool TThread::Suspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

void TThread::WaitFor() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_; });
}

bool TThread::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard lock(mutex_);
    return fatalException_;
}

void TThread::DoTerminate() {
    if (OnTerminate)
        Synchronize([this] { OnTerminate(this); });
}

namespace {

// The rendezvous of one synchronised call. The posted call holds a ticket;
// when the ticket dies, run or not, the waiting thread is released.
struct TSyncCall {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr error;

    void Finish(std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            if (finished)
                return;
            finished = true;
            error = std::move(e);
        }
        done.notify_all();
    }
};

struct TSyncTicket {
    explicit TSyncTicket(std::shared_ptr<TSyncCall> c) : call(std::move(c)) {}
    TSyncTicket(const TSyncTicket&) = delete;
    TSyncTicket& operator=(const TSyncTicket&) = delete;
    ~TSyncTicket() { call->Finish(nullptr); }
    std::shared_ptr<TSyncCall> call;
};

} // namespace

void TThread::Synchronize(const std::function<void()>& method) {
    if (std::this_thread::get_id() == MainThreadID || !Application) {
        method();
        return;
    }
    auto call = std::make_shared<TSyncCall>();
    auto ticket = std::make_shared<TSyncTicket>(call);
    Application->Loop().Post([ticket, method] {
        std::exception_ptr error;
        try {
            method();
        } catch (...) {
            error = std::current_exception();
        }
        // Handed over outside the catch block, so that this thread keeps no
        // reference to the exception: the worker alone frees it.
        ticket->call->Finish(std::move(error));
    });
    ticket.reset();
    std::exception_ptr error;
    {
        std::unique_lock lock(call->mutex);
        call->done.wait(lock, [&] { return call->finished; });
        error = std::move(call->error);
    }
    if (error)
        std::rethrow_exception(error);
}
