#include "tests/support/form_fixture.h"

#include "platform/runtime/clock.h"

Form1Test::Form1Test() {
    SetClockForTesting([this] { return clockFunction ? clockFunction() : clock; });
    // Short waits are fine in tests; the real pause is 10 s.
    SetWakeUpPauseForTesting([](unsigned) {});
}

Form1Test::~Form1Test() {
    form.reset();
    // The scheduler's stopped workers end on their own threads, and until
    // then they still look at Application, which this fixture is about to
    // take away.
    EXPECT_TRUE(Loop().RunUntil([] { return TWaitTimerThread::AliveCount() == 0; }, 10000));
    SetWakeUpPauseForTesting({});
    SetClockForTesting({});
}

TForm1& Form1Test::Start(const char* timesFile) {
    if (timesFile)
        WriteFileBytes(directory.Path() / "Times.dyx", timesFile);
    form = CreateForm1();
    return *form;
}
