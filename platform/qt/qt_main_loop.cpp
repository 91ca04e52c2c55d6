#include "platform/qt/qt_main_loop.h"

#include "platform/framework/application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// A repeating timer scheduled on fixed due times (no drift), as one single-shot
// precise QTimer re-armed before each tick. A thread that was busy past
// several due times gets one tick, and the next comes one interval later.
// Re-arming before the tick lets the timer keep ticking inside a modal box
// opened by its own handler.
class TQtTimer : public TMainLoop::TTimerHandle {
public:
    TQtTimer(unsigned intervalMs, std::function<void()> tick)
        : interval_(intervalMs), tick_(std::move(tick)), timer_(new QTimer) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, [this] { Fire(); });
        due_ = Clock::now() + interval_;
        Arm();
    }

    ~TQtTimer() override {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        if (alive_) {
            // Destroyed by its own tick: never delete the sender while it emits.
            *alive_ = false;
            timer_->deleteLater();
        } else {
            delete timer_;
        }
    }

private:
    void Arm() {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(due_ - Clock::now()).count();
        timer_->start(static_cast<int>(std::max<long long>(0, left)));
    }

    void Fire() {
        const auto now = Clock::now();
        due_ += interval_;
        if (due_ <= now)
            due_ = now + interval_;
        Arm();
        bool alive = true;
        alive_ = &alive;
        RunGuarded(tick_);
        if (alive)
            alive_ = nullptr;
    }

    std::chrono::milliseconds interval_;
    std::function<void()> tick_;
    QTimer* timer_;
    Clock::time_point due_;
    bool* alive_ = nullptr;
};

} // namespace

TQtMainLoop::TQtMainLoop() : context_(new QObject) {}

TQtMainLoop::~TQtMainLoop() {
    delete context_;
}

void TQtMainLoop::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(
        context_, [call = std::move(call)] { RunGuarded(call); }, Qt::QueuedConnection);
}

void TQtMainLoop::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TQtMainLoop::Run() {
    if (quitRequested_.exchange(false))
        return;
    running_ = true;
    // The application's own loop: its exit ends the modal loops inside it too.
    QCoreApplication::exec();
    running_ = false;
    quitRequested_ = false;
}

void TQtMainLoop::Quit() {
    quitRequested_ = true;
    if (QThread::currentThread() == context_->thread()) {
        EndRun();
        return;
    }
    QMetaObject::invokeMethod(
        context_,
        [this] {
            // A Quit whose Run has ended meanwhile must not end the next one.
            if (quitRequested_)
                EndRun();
        },
        Qt::QueuedConnection);
}

void TQtMainLoop::EndRun() {
    // As the quit message does on Windows, this ends every loop running now,
    // an open message box's too, and makes one opened before Run returns end
    // at once: nothing keeps the program alive after it was told to end.
    if (running_)
        QCoreApplication::exit();
}

std::unique_ptr<TMainLoop::TTimerHandle> TQtMainLoop::StartTimer(unsigned intervalMs,
                                                                 std::function<void()> tick) {
    return std::make_unique<TQtTimer>(intervalMs, std::move(tick));
}
