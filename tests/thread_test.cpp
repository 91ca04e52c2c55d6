// TThread: suspended start, terminate before running, self-freeing, fatal
// exceptions, and Synchronize with the main thread's loop.

#include "platform/framework/thread.h"
#include "platform/kernel/wait.h"
#include "platform/runtime/exceptions.h"
#include "tests/support/app_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// A thread whose body is given by the test; counts its own destruction.
class TTestThread : public TThread {
public:
    TTestThread(bool suspended, std::function<void(TTestThread&)> body, std::atomic<int>& destroyed)
        : TThread(suspended), body_(std::move(body)), destroyed_(destroyed) {}
    ~TTestThread() override { ++destroyed_; }

    using TThread::Synchronize;
    std::atomic<bool> executed{false};

protected:
    void Execute() override {
        executed = true;
        if (body_)
            body_(*this);
    }

private:
    std::function<void(TTestThread&)> body_;
    std::atomic<int>& destroyed_;
};

class ThreadTest : public AppTest {
protected:
    ~ThreadTest() override {
        // Every thread of a test has ended before the application goes.
        Loop().RunUntil([&] { return destroyed == created; }, 5000);
    }

    std::shared_ptr<TTestThread> New(bool suspended, std::function<void(TTestThread&)> body) {
        ++created;
        return TThread::New<TTestThread>(suspended, std::move(body), destroyed);
    }

    int created = 0;
    std::atomic<int> destroyed{0};
};

TEST_F(ThreadTest, SuspendedThreadRunsOnlyAfterResume) {
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    auto thread = New(true, [&](TTestThread&) {
        ranOn = std::this_thread::get_id();
        ran = true;
    });
    EXPECT_TRUE(thread->Suspended());
    Sleep(50);
    EXPECT_FALSE(ran);
    thread->Resume();
    EXPECT_FALSE(thread->Suspended());
    thread->WaitFor();
    EXPECT_TRUE(ran);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(destroyed.load(), 0) << "still held here";
    thread.reset();
    EXPECT_TRUE(Loop().RunUntil([&] { return destroyed == 1; }, 5000));
}

TEST_F(ThreadTest, ThreadNobodyHoldsFreesItselfWhenItEnds) {
    New(false, [](TTestThread& self) { self.SetFreeOnTerminate(true); });
    EXPECT_TRUE(Loop().RunUntil([&] { return destroyed == 1; }, 5000));
}

TEST_F(ThreadTest, TerminatedBeforeRunningSkipsExecute) {
    auto thread = New(true, nullptr);
    thread->Terminate();
    thread->Resume();
    thread->WaitFor();
    EXPECT_FALSE(thread->executed);
    EXPECT_TRUE(thread->Terminated());
}

TEST_F(ThreadTest, ExceptionLeavingExecuteEndsTheThreadQuietly) {
    auto thread = New(false, [](TTestThread&) { throw std::runtime_error("boom"); });
    thread->WaitFor();
    ASSERT_TRUE(thread->FatalException());
    EXPECT_THROW(std::rethrow_exception(thread->FatalException()), std::runtime_error);
    EXPECT_TRUE(Desktop().ErrorBoxes().empty());
}

TEST_F(ThreadTest, SynchronizeRunsOnTheMainThreadAndWaits) {
    struct TSeen {
        std::thread::id calledOn;
        bool callDone = false;
        std::atomic<bool> returned{false};
    };
    auto seen = std::make_shared<TSeen>();
    auto thread = New(false, [seen](TTestThread& self) {
        self.Synchronize([seen] {
            seen->calledOn = std::this_thread::get_id();
            seen->callDone = true;
        });
        // The call has run (and is visible here) once Synchronize returns.
        EXPECT_TRUE(seen->callDone);
        seen->returned = true;
    });
    Sleep(100);
    EXPECT_FALSE(seen->returned) << "blocked until the main loop runs the call";
    EXPECT_TRUE(Loop().RunUntil([&] { return seen->returned.load(); }, 5000));
    EXPECT_EQ(seen->calledOn, std::this_thread::get_id());
    thread->WaitFor();
}

TEST_F(ThreadTest, SynchronizeRaisesTheCallsExceptionOnTheWorker) {
    std::atomic<bool> caught{false};
    auto thread = New(false, [&](TTestThread& self) {
        try {
            self.Synchronize([] { throw EConvertError("bad time"); });
        } catch (const EConvertError& e) {
            caught = e.Message() == "bad time";
        }
    });
    EXPECT_TRUE(Loop().RunUntil([&] { return thread->Finished(); }, 5000));
    EXPECT_TRUE(caught);
    EXPECT_TRUE(Desktop().ErrorBoxes().empty());
}

TEST_F(ThreadTest, SynchronizeOnTheMainThreadRunsAtOnce) {
    std::atomic<int> destroyedHere{0};
    TTestThread thread(true, nullptr, destroyedHere);
    int calls = 0;
    thread.Synchronize([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST_F(ThreadTest, SynchronizeWithoutAnApplicationRaisesAndNeverRunsTheCallOnTheWorker) {
    TApplication* previous = Application;
    Application = nullptr;
    std::atomic<bool> ran{false}, raised{false};
    auto thread = New(false, [&](TTestThread& self) {
        try {
            self.Synchronize([&] { ran = true; });
        } catch (const EThread&) {
            raised = true;
        }
    });
    thread->WaitFor();
    Application = previous;
    EXPECT_TRUE(raised);
    EXPECT_FALSE(ran);
}

TEST_F(ThreadTest, WaitForOnTheMainThreadRunsTheWorkersSynchronizedCalls) {
    // Without this the worker, inside Synchronize, and the main thread,
    // inside WaitFor, would wait for each other for ever.
    std::thread::id calledOn;
    auto thread = New(false, [&](TTestThread& self) {
        self.Synchronize([&] { calledOn = std::this_thread::get_id(); });
        self.Synchronize([&] { throw EConvertError("second"); });
    });
    thread->WaitFor();
    EXPECT_TRUE(thread->Finished());
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    ASSERT_TRUE(thread->FatalException()) << "the call's exception reached the worker";
    EXPECT_THROW(std::rethrow_exception(thread->FatalException()), EConvertError);
    // Run inside WaitFor, not left for the loop: its messages find nothing.
    int posted = 0;
    Loop().Post([&] { ++posted; });
    Loop().ProcessMessages();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(Desktop().ErrorBoxes().empty());
}

TEST_F(ThreadTest, WaitForAllOutlastsEveryWorkerWhoseCallsItRuns) {
    // The program's end: workers that still synchronize and look at the
    // application are all gone, destructors included, when it returns.
    constexpr int Workers = 4;
    std::atomic<int> calls{0}, sawApplication{0};
    for (int i = 0; i < Workers; ++i)
        New(false, [&](TTestThread& self) {
            Sleep(20);
            self.Synchronize([&] {
                if (std::this_thread::get_id() == MainThreadID)
                    ++calls;
            });
            Sleep(20);
            if (Application)
                ++sawApplication;
        });
    TThread::WaitForAll();
    EXPECT_EQ(TThread::RunningCount(), 0);
    EXPECT_EQ(destroyed.load(), Workers);
    EXPECT_EQ(calls.load(), Workers);
    EXPECT_EQ(sawApplication.load(), Workers);
    // A thread that never ran is not waited for: it will never end.
    auto idle = New(true, nullptr);
    TThread::WaitForAll();
    EXPECT_FALSE(idle->Finished());
    idle->Terminate();
    idle->Resume();
    idle->WaitFor();
}

TEST_F(ThreadTest, CallDroppedByAVanishingLoopReleasesTheWorker) {
    struct TCountingLoop : THeadlessLoop {
        void Post(std::function<void()> call) override {
            THeadlessLoop::Post(std::move(call));
            ++posts;
        }
        std::atomic<int> posts{0};
    };
    std::atomic<bool> returned{false};
    std::shared_ptr<TTestThread> thread;
    {
        TCountingLoop loop;
        TApplication app(loop, Desktop());
        TApplication* previous = Application;
        Application = &app;
        thread = New(false, [&](TTestThread& self) {
            self.Synchronize([] { ADD_FAILURE() << "ran after its loop was gone"; });
            returned = true;
        });
        while (loop.posts == 0)
            Sleep(1);
        Application = previous;
    }
    thread->WaitFor();
    EXPECT_TRUE(returned);
}

} // namespace
