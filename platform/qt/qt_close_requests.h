#pragma once
// Close requests from outside the window, turned into calls on the main
// thread: SIGTERM and SIGHUP (a log-out, `kill`, a service manager) and the
// session manager's end-of-session question.

#include <QObject>

#include <functional>

class QSessionManager;
class QSocketNotifier;

class TQtCloseRequests : public QObject {
    Q_OBJECT
public:
    // `close` runs on the main thread for each SIGTERM or SIGHUP. `mayEnd`
    // answers the session manager: false cancels the log-out. Only one
    // instance may exist at a time; it owns the two signals' handlers.
    TQtCloseRequests(std::function<void()> close, std::function<bool()> mayEnd);
    ~TQtCloseRequests() override;

private:
    void SignalArrived();
    void CommitData(QSessionManager& manager);

    std::function<void()> close_;
    std::function<bool()> mayEnd_;
    QSocketNotifier* notifier_ = nullptr;
};
