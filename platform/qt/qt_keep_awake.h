#pragma once
// Keeps a Linux session from going idle: logind's idle inhibitor and the
// desktop's screen saver inhibitor, where each is there. Never a sleep
// inhibitor: a sleep the user asks for (the lid, the Suspend button) is
// still a sleep.

#include <QString>

class TQtKeepAwake {
public:
    TQtKeepAwake() = default;
    ~TQtKeepAwake();
    TQtKeepAwake(const TQtKeepAwake&) = delete;
    TQtKeepAwake& operator=(const TQtKeepAwake&) = delete;

    // Takes what it can get; a second call while held changes nothing.
    void Hold(const QString& who, const QString& why);
    void Release();

private:
    // logind keeps the inhibitor while this descriptor stays open.
    int logindFd_ = -1;
    bool screenSaverHeld_ = false;
    unsigned screenSaverCookie_ = 0;
};
