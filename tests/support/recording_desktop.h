#pragma once
// A desktop for headless tests: a settable screen height, and a record of
// every error and warning box, beep, shell request and activity report, in order.

#include "platform/framework/desktop.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TRecordingDesktop : public TDesktop {
public:
    struct TErrorBox {
        std::string Caption;
        std::string Text;
    };
    struct TShellOpen {
        TForm* Owner;
        std::string File;
    };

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

    // What a watched open answers, at once (Opened unless set).
    void SetOpenResult(const TOpenResult& result);
    // Runs while the alarm box is "open" (it closes when this returns).
    std::function<void()> WhileAlarmBoxOpen;

    void SetPrimaryScreenHeight(int height);
    void SetDoubleClickTime(unsigned ms);
    void SetMouseButtonDown(bool down);

    std::vector<TErrorBox> ErrorBoxes();
    std::vector<TErrorBox> WarningBoxes();
    std::vector<TErrorBox> AlarmBoxes();
    bool KeptAwake();
    bool AlarmSounding();
    std::vector<unsigned> Beeps();
    std::vector<TShellOpen> ShellOpens();
    int UserActivityReports();
    // Every call in order, as "error:<text>", "warning:<text>", "beep:<type>",
    // "open:<file>", "open-watched:<file>", "activity", "awake:<why>",
    // "awake:off", "alarm:on", "alarm:off", "alarm-box:<text>|<button>" (for
    // tests of ordering against other recorders).
    std::vector<std::string> Events();

    // Called after each recorded call with its event text (tests hook in to
    // interleave with their own records).
    std::function<void(const std::string&)> OnEvent;

private:
    void Record(const std::string& event);

    std::mutex mutex_;
    int screenHeight_ = 768;
    // Windows' default.
    unsigned doubleClickTime_ = 500;
    bool mouseButtonDown_ = false;
    std::vector<TErrorBox> errorBoxes_;
    std::vector<TErrorBox> warningBoxes_;
    std::vector<TErrorBox> alarmBoxes_;
    TOpenResult openResult_;
    bool keptAwake_ = false;
    bool alarmSounding_ = false;
    std::vector<unsigned> beeps_;
    std::vector<TShellOpen> shellOpens_;
    int activityReports_ = 0;
    std::vector<std::string> events_;
};
