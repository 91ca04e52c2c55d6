#pragma once
// The desktop services of the Linux program: the primary screen, the error
// box, the warning sound, opening a file with its default application and
// keeping a woken session awake.

#include "platform/framework/desktop.h"
#include "platform/qt/qt_keep_awake.h"

#include <memory>

class QTimer;
struct ca_context;

class TQtDesktop : public TDesktop {
public:
    // Needs the QApplication.
    TQtDesktop();
    ~TQtDesktop() override;

    int PrimaryScreenHeight() override;
    void ShowErrorBox(const std::string& caption, const std::string& text) override;
    void ShowWarningBox(const std::string& caption, const std::string& text) override;
    unsigned DoubleClickTime() override;
    bool MouseButtonDown() override;
    bool MessageBeep(unsigned type) override;
    bool ShellOpen(TForm* owner, const std::string& file) override;
    void ShellOpenWatched(TForm* owner, const std::string& file,
                          std::function<void(const TOpenResult&)> done) override;
    void ReportUserActivity() override;
    void KeepAwake(bool on, const std::string& why) override;
    void StartAlarmSound() override;
    void StopAlarmSound() override;
    void ShowAlarmBox(const std::string& caption, const std::string& text,
                      const std::string& button) override;

private:
    // libcanberra's context, made at first use; null when it cannot be made.
    ca_context* Sound();
    // Plays the alarm's sound event; false when no sound can be played.
    bool PlayAlarm();
    void AlarmTick();

    ca_context* sound_ = nullptr;
    bool soundFailed_ = false;
    TQtKeepAwake keepAwake_;
    std::unique_ptr<QTimer> alarm_;
    // No theme sound can be played: the display's bell instead.
    bool alarmBell_ = false;
};
