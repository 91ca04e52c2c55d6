#pragma once
// An application for headless tests: a THeadlessLoop driven by the test
// thread (which is the main thread), a recording desktop, and the global
// Application pointing at them for the object's lifetime.

#include "platform/framework/application.h"
#include "platform/framework/headless_loop.h"
#include "tests/support/recording_desktop.h"

#include <gtest/gtest.h>

#include <memory>

class TAppFixture {
public:
    TAppFixture();
    ~TAppFixture();
    TAppFixture(const TAppFixture&) = delete;
    TAppFixture& operator=(const TAppFixture&) = delete;

    THeadlessLoop Loop;
    TRecordingDesktop Desktop;
    TApplication& App() { return *app_; }

private:
    std::unique_ptr<TApplication> app_;
    TApplication* previous_;
};

// GoogleTest base: each test gets a fresh application.
class AppTest : public testing::Test {
protected:
    TAppFixture Fixture;
    THeadlessLoop& Loop() { return Fixture.Loop; }
    TRecordingDesktop& Desktop() { return Fixture.Desktop; }
    TApplication& App() { return Fixture.App(); }
};
