#pragma once
// The main-thread loop of the Qt back end: posted calls and timers run inside
// Qt's event loop, so widgets, model events and modal boxes share one thread.

#include "platform/framework/main_loop.h"

#include <atomic>

class QObject;

class TQtMainLoop : public TMainLoop {
public:
    // Needs the QApplication; create it on the main thread.
    TQtMainLoop();
    ~TQtMainLoop() override;

    void Post(std::function<void()> call) override;
    void Run() override;
    // Ends Run, and with it any modal box open inside it; a Quit that comes
    // before Run makes Run return at once. Safe from any thread.
    void Quit() override;
    void ProcessMessages() override;
    std::unique_ptr<TTimerHandle> StartTimer(unsigned intervalMs,
                                             std::function<void()> tick) override;

private:
    void EndRun();

    QObject* context_;
    bool running_ = false;
    std::atomic<bool> quitRequested_{false};
};
