// The Linux desktop services on the offscreen platform.

#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_main_loop.h"
#include "tests/qt/qt_app.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

class QtDesktopTest : public testing::Test {
protected:
    QtDesktopTest() { QtApp(); }
    TQtDesktop desktop;
};

TEST_F(QtDesktopTest, PrimaryScreenHeightIsThatOfThePrimaryScreen) {
    EXPECT_EQ(desktop.PrimaryScreenHeight(), QGuiApplication::primaryScreen()->geometry().height());
}

TEST_F(QtDesktopTest, ErrorBoxIsACriticalBoxWithOneOkWhileTimersKeepTicking) {
    TQtMainLoop loop;
    int ticks = 0;
    auto timer = loop.StartTimer(10, [&] { ++ticks; });
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    Qt::TextFormat format = Qt::AutoText;
    bool onTop = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || ticks < 3)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        format = box->textFormat();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(5);
    // A guard against a box that never closes.
    QTimer::singleShot(20000, [] {
        if (auto* w = QApplication::activeModalWidget())
            w->close();
    });
    desktop.ShowErrorBox("Зорник", "<b>'x'</b> is not a valid time.");
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(title, QString("Зорник"));
    EXPECT_EQ(text, QString("<b>'x'</b> is not a valid time."));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(onTop);
}

// An opener on PATH that records its arguments, one a line, after their count.
class QtShellOpenTest : public QtDesktopTest {
protected:
    QtShellOpenTest() : oldPath_(getenv("PATH") ? getenv("PATH") : "") {
        bin_ = temp_.Path() / "bin";
        fs::create_directory(bin_);
        record_ = temp_.Path() / "opened";
        std::ofstream(bin_ / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record_.string() << ".tmp' && mv '"
            << record_.string() << ".tmp' '" << record_.string() << "'\n";
        fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
        setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    }
    ~QtShellOpenTest() override { setenv("PATH", oldPath_.c_str(), 1); }

    std::string WaitForRecord() {
        for (int i = 0; i < 1000 && !fs::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(record_) ? ReadFileBytes(record_) : std::string("(nothing)");
    }

    TTempDirectory temp_;
    std::string oldPath_;
    fs::path bin_, record_;
};

TEST_F(QtShellOpenTest, OpensTheFileByItsAbsolutePathAsOneArgumentWithoutAShell) {
    // A current directory whose name would run a command in a shell.
    const fs::path dir = temp_.Path() / "my list $(touch injected);'q'";
    fs::create_directory(dir);
    fs::current_path(dir);
    WriteFileBytes(dir / "PlayList.m3u", "#EXTM3U\n");
    EXPECT_TRUE(desktop.ShellOpen(nullptr, "PlayList.m3u"));
    EXPECT_EQ(WaitForRecord(), "1\n" + (dir / "PlayList.m3u").string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "injected"));
    EXPECT_FALSE(fs::exists(temp_.Path() / "injected"));
}

TEST_F(QtShellOpenTest, AMissingFileFailsQuietlyWithoutStartingTheOpener) {
    EXPECT_FALSE(desktop.ShellOpen(nullptr, "PlayList.m3u"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(QtShellOpenTest, AWatchedRequestForAMissingFileNamesItsFolderWithoutStartingTheOpener) {
    const fs::path dir = temp_.Path() / "Будильник";
    fs::create_directory(dir);
    fs::current_path(dir);
    std::optional<TOpenResult> answer;
    desktop.ShellOpenWatched(nullptr, "PlayList.m3u", [&](const TOpenResult& r) { answer = r; });
    for (int i = 0; i < 100 && !answer; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Kind, TOpenResult::TKind::NoFile);
    EXPECT_EQ(answer->Folder, dir.string());
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(QtDesktopTest, WarningBeepAlarmAndActivityReportWorkWithoutASoundServerOrSession) {
    EXPECT_TRUE(desktop.MessageBeep(0x30));
    desktop.ReportUserActivity();
    desktop.KeepAwake(true, "Будильник звонит");
    desktop.StartAlarmSound();
    desktop.StopAlarmSound();
    desktop.KeepAwake(false, {});
}

TEST_F(QtDesktopTest, AlarmBoxIsAWarningWithItsOneButton) {
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->buttons().first()->click();
    });
    poll.start(5);
    desktop.ShowAlarmBox("Зорник", "Плейлист не удалось запустить.", "Выключить сигнал");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QStringList{"Выключить сигнал"});
}

} // namespace
