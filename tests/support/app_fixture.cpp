#include "tests/support/app_fixture.h"

TAppFixture::TAppFixture()
    : app_(std::make_unique<TApplication>(Loop, Desktop)), previous_(Application) {
    app_->Title = "Зорник";
    Application = app_.get();
}

TAppFixture::~TAppFixture() {
    // Work posted by threads that are still ending must not outlive the loop.
    Loop.ProcessMessages();
    Application = previous_;
    app_.reset();
}
