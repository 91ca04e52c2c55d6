// The watched opener: what xdg-open's end says about the playlist request,
// told on the main thread, with an opener still running at the limit taken
// as a player that plays.

#include "platform/qt/qt_opener.h"
#include "tests/qt/qt_app.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct OpenerCase {
    const char* name;
    const char* body; // the opener's shell script, after #!/bin/sh
    TOpenResult::TKind kind;
    int status;
};

class QtOpenerTest : public testing::TestWithParam<OpenerCase> {
protected:
    QtOpenerTest() : oldPath_(getenv("PATH") ? getenv("PATH") : "") {
        QtApp();
        fs::create_directory(temp_.Path() / "bin");
        setenv("PATH", ((temp_.Path() / "bin").string() + ":" + oldPath_).c_str(), 1);
    }
    ~QtOpenerTest() override { setenv("PATH", oldPath_.c_str(), 1); }

    void Opener(const std::string& body) {
        const fs::path opener = temp_.Path() / "bin" / "xdg-open";
        WriteFileBytes(opener, "#!/bin/sh\n" + body + "\n");
        fs::permissions(opener, fs::perms::owner_all);
    }

    // The answer, and the milliseconds it took; nullopt after 10 s.
    std::optional<TOpenResult> Watch(unsigned limitMs, qint64* tookMs = nullptr) {
        std::optional<TOpenResult> answer;
        QElapsedTimer clock;
        clock.start();
        const std::thread::id mainThread = std::this_thread::get_id();
        bool onMainThread = false;
        WatchOpener(QString::fromStdString((temp_.Path() / "PlayList.m3u").string()), limitMs,
                    [&](const TOpenResult& result) {
                        onMainThread = std::this_thread::get_id() == mainThread;
                        answer = result;
                    });
        while (!answer && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (tookMs)
            *tookMs = clock.elapsed();
        EXPECT_TRUE(!answer || onMainThread);
        return answer;
    }

    TTempDirectory temp_;
    std::string oldPath_;
};

TEST_P(QtOpenerTest, TheOpenersEndIsTheAnswer) {
    Opener(GetParam().body);
    const auto answer = Watch(5000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Kind, GetParam().kind);
    EXPECT_EQ(answer->Status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, QtOpenerTest,
    testing::Values(OpenerCase{"HandedOver", "exit 0", TOpenResult::TKind::Opened, 0},
                    OpenerCase{"NoMethod", "exit 3", TOpenResult::TKind::NoOpener, 3},
                    OpenerCase{"DesktopOpenerFailed", "exit 4", TOpenResult::TKind::NoOpener, 4},
                    OpenerCase{"PlayerFailed", "exit 1", TOpenResult::TKind::Failed, 1},
                    OpenerCase{"Killed", "kill -9 $$", TOpenResult::TKind::Failed, 128 + 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtOpenerTest, AnOpenerStillRunningAtTheLimitIsAPlayerThatPlays) {
    Opener("exec sleep 3");
    qint64 took = 0;
    const auto answer = Watch(300, &took);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Kind, TOpenResult::TKind::Opened);
    EXPECT_LT(took, 2500);
}

TEST_F(QtOpenerTest, NoOpenerAtAll) {
    setenv("PATH", (temp_.Path() / "bin").c_str(), 1);
    const auto answer = Watch(5000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Kind, TOpenResult::TKind::NoOpener);
}

TEST_F(QtOpenerTest, AnOpenerThatCannotRunFails) {
    Opener("exit 0");
    fs::permissions(temp_.Path() / "bin" / "xdg-open", fs::perms::owner_read);
    setenv("PATH", (temp_.Path() / "bin").c_str(), 1);
    const auto answer = Watch(5000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Kind, TOpenResult::TKind::Failed);
    EXPECT_EQ(answer->Status, 126);
}

} // namespace
