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
