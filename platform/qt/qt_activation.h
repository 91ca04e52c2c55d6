#pragma once
// A later start of the program in the same folder (the desktop launcher,
// which lets one program run per data directory) asks the running one to
// bring its window to the front: the window has no taskbar button and no
// Alt+Tab entry, so a user without a mouse gets back to it so. The running
// program owns a name on the session bus for its folder; the name's one
// method, Activate, takes nothing and does nothing else, and is heard only
// from the user's own processes.

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QWidget;

class TQtActivation : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zornik.zornik.Window")
public:
    // Owns the current directory's name; `activate` runs on the main thread
    // at each request. Without a session bus, or with the name taken,
    // nothing is owned and the program runs as before.
    explicit TQtActivation(std::function<void()> activate);
    ~TQtActivation() override;
    TQtActivation(const TQtActivation&) = delete;
    TQtActivation& operator=(const TQtActivation&) = delete;

    // The bus name for a directory's physical path: "org.zornik.zornik.Folder.d"
    // and the first 16 hex digits of the SHA-256 of the path and a newline,
    // as the launcher writes it (pwd -P | sha256sum).
    static QString ServiceName(const std::string& physicalDirectory);
    static constexpr const char* kObjectPath = "/org/zornik/zornik";

public slots:
    Q_SCRIPTABLE void Activate();

private:
    std::function<void()> activate_;
    QString service_;
};

// Raises the window and gives it the keyboard: through the X11 window
// manager as a pager would, else through Qt.
void BringWindowForward(QWidget* window);
