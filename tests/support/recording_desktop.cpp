#include "tests/support/recording_desktop.h"

int TRecordingDesktop::PrimaryScreenHeight() {
    std::lock_guard lock(mutex_);
    return screenHeight_;
}

void TRecordingDesktop::SetPrimaryScreenHeight(int height) {
    std::lock_guard lock(mutex_);
    screenHeight_ = height;
}

unsigned TRecordingDesktop::DoubleClickTime() {
    std::lock_guard lock(mutex_);
    return doubleClickTime_;
}

bool TRecordingDesktop::MouseButtonDown() {
    std::lock_guard lock(mutex_);
    return mouseButtonDown_;
}

void TRecordingDesktop::SetMouseButtonDown(bool down) {
    std::lock_guard lock(mutex_);
    mouseButtonDown_ = down;
}

void TRecordingDesktop::SetDoubleClickTime(unsigned ms) {
    std::lock_guard lock(mutex_);
    doubleClickTime_ = ms;
}

void TRecordingDesktop::ShowErrorBox(const std::string& caption, const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        errorBoxes_.push_back({caption, text});
    }
    Record("error:" + text);
}

void TRecordingDesktop::ShowWarningBox(const std::string& caption, const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        warningBoxes_.push_back({caption, text});
    }
    Record("warning:" + text);
}

bool TRecordingDesktop::MessageBeep(unsigned type) {
    {
        std::lock_guard lock(mutex_);
        beeps_.push_back(type);
    }
    Record("beep:" + std::to_string(type));
    return true;
}

bool TRecordingDesktop::ShellOpen(TForm* owner, const std::string& file) {
    {
        std::lock_guard lock(mutex_);
        shellOpens_.push_back({owner, file});
    }
    Record("open:" + file);
    return true;
}

void TRecordingDesktop::ShellOpenWatched(TForm* owner, const std::string& file,
                                         std::function<void(const TOpenResult&)> done) {
    TOpenResult result;
    {
        std::lock_guard lock(mutex_);
        shellOpens_.push_back({owner, file});
        result = openResult_;
    }
    Record("open-watched:" + file);
    done(result);
}

void TRecordingDesktop::SetOpenResult(const TOpenResult& result) {
    std::lock_guard lock(mutex_);
    openResult_ = result;
}

void TRecordingDesktop::KeepAwake(bool on, const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        keptAwake_ = on;
    }
    Record(on ? "awake:" + why : "awake:off");
}

void TRecordingDesktop::StartAlarmSound() {
    {
        std::lock_guard lock(mutex_);
        alarmSounding_ = true;
    }
    Record("alarm:on");
}

void TRecordingDesktop::StopAlarmSound() {
    {
        std::lock_guard lock(mutex_);
        alarmSounding_ = false;
    }
    Record("alarm:off");
}

void TRecordingDesktop::ShowAlarmBox(const std::string& caption, const std::string& text,
                                     const std::string& button) {
    {
        std::lock_guard lock(mutex_);
        alarmBoxes_.push_back({caption, text});
    }
    Record("alarm-box:" + text + "|" + button);
    if (WhileAlarmBoxOpen)
        WhileAlarmBoxOpen();
}

std::vector<TRecordingDesktop::TErrorBox> TRecordingDesktop::AlarmBoxes() {
    std::lock_guard lock(mutex_);
    return alarmBoxes_;
}

bool TRecordingDesktop::KeptAwake() {
    std::lock_guard lock(mutex_);
    return keptAwake_;
}

bool TRecordingDesktop::AlarmSounding() {
    std::lock_guard lock(mutex_);
    return alarmSounding_;
}

void TRecordingDesktop::ReportUserActivity() {
    {
        std::lock_guard lock(mutex_);
        ++activityReports_;
    }
    Record("activity");
}

void TRecordingDesktop::Record(const std::string& event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    if (OnEvent)
        OnEvent(event);
}

std::vector<TRecordingDesktop::TErrorBox> TRecordingDesktop::ErrorBoxes() {
    std::lock_guard lock(mutex_);
    return errorBoxes_;
}

std::vector<TRecordingDesktop::TErrorBox> TRecordingDesktop::WarningBoxes() {
    std::lock_guard lock(mutex_);
    return warningBoxes_;
}

std::vector<unsigned> TRecordingDesktop::Beeps() {
    std::lock_guard lock(mutex_);
    return beeps_;
}

std::vector<TRecordingDesktop::TShellOpen> TRecordingDesktop::ShellOpens() {
    std::lock_guard lock(mutex_);
    return shellOpens_;
}

int TRecordingDesktop::UserActivityReports() {
    std::lock_guard lock(mutex_);
    return activityReports_;
}

std::vector<std::string> TRecordingDesktop::Events() {
    std::lock_guard lock(mutex_);
    return events_;
}
