#pragma once
// The desktop services of the Linux program: the primary screen, the error
// box, the warning sound, opening a file with its default application and
// keeping a woken session awake.

#include "platform/framework/desktop.h"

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
    void ReportUserActivity() override;

private:
    ca_context* sound_ = nullptr;
    bool soundFailed_ = false;
};
