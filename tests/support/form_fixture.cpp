#include "tests/support/form_fixture.h"

#include "platform/runtime/clock.h"

Form1Test::Form1Test() {
    SetClockForTesting([this] { return clockFunction ? clockFunction() : clock; });
    // Short waits are fine in tests; the real pause is 10 s.
    SetWakeUpPauseForTesting([](unsigned) {});
}

Form1Test::~Form1Test() {
    form.reset();
    SetWakeUpPauseForTesting({});
    SetClockForTesting({});
}

TForm1& Form1Test::Start(const char* timesFile) {
    if (timesFile)
        WriteFileBytes(directory.Path() / "Times.dyx", timesFile);
    form = CreateForm1();
    return *form;
}
