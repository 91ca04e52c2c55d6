// SIGTERM and SIGHUP become close requests on the main thread.

#include "platform/qt/qt_close_requests.h"
#include "tests/qt/qt_app.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>

#include <csignal>
#include <thread>

namespace {

class QtCloseRequestsTest : public testing::Test {
protected:
    QtCloseRequestsTest() { QtApp(); }

    void ProcessUntil(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(QtCloseRequestsTest, TermAndHupEachBecomeACloseRequestOnTheMainThread) {
    int closes = 0;
    bool onMain = true;
    const auto mainThread = std::this_thread::get_id();
    TQtCloseRequests requests(
        [&] {
            ++closes;
            onMain = onMain && std::this_thread::get_id() == mainThread;
        },
        [] { return true; });
    for (int signo : {SIGTERM, SIGHUP}) {
        const int before = closes;
        // Sent from another thread, as a signal may arrive on any thread.
        std::thread([signo] { kill(getpid(), signo); }).join();
        ProcessUntil([&] { return closes > before; });
        EXPECT_EQ(closes, before + 1) << signo;
    }
    EXPECT_TRUE(onMain);
}

TEST_F(QtCloseRequestsTest, TheFormerSignalHandlingComesBackAfterwards) {
    signal(SIGHUP, SIG_IGN);
    {
        TQtCloseRequests requests([] {}, [] { return true; });
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    signal(SIGHUP, SIG_DFL);
}

} // namespace
