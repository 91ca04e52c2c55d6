#pragma once
// A headless start of the main window: an application with the recording
// desktop, the recording power back end, a fresh current directory for the
// times file, fixed regional formats, and a clock the test sets.

#include "main_window/main_form.h"
#include "platform/kernel/recording_power.h"
#include "tests/support/app_fixture.h"
#include "tests/support/format_presets.h"
#include "tests/support/temp_directory.h"

#include <functional>
#include <memory>
#include <string>

class Form1Test : public AppTest {
protected:
    Form1Test();
    ~Form1Test() override;

    // Writes the times file (unless `timesFile` is null) and creates the
    // window as the program does.
    TForm1& Start(const char* timesFile = "7:45:00\r\n23:30:00\r\n");

    // The test clock: Now() reads `clock`, or `clockFunction` when set.
    TDateTime clock = 0;
    std::function<TDateTime()> clockFunction;

    TScopedRecordingPower power;
    TTempDirectory directory;
    TFormatSettingsScope formats{RussianNoLeadingZero()};
    std::unique_ptr<TForm1> form;
};
