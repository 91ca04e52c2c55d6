#pragma once
// The one QApplication of a Qt test program, on the offscreen platform so the
// tests need no display.

#include <QApplication>

#include <cstdlib>

inline QApplication& QtApp() {
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "zornik-test";
        static char* argv[] = {name, nullptr};
        // Lives until the process ends: Qt objects of static tests may
        // outlive any scope here.
        return new QApplication(argc, argv);
    }();
    return *app;
}
