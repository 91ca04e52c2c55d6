#pragma once
// The desktop's opener (xdg-open) for one file, watched: how it ended, told
// on the main thread without holding it up.

#include "platform/framework/desktop.h"

#include <QString>

#include <functional>

// Starts xdg-open with `path` as its one argument, never through a shell.
// `done` runs once on the main thread: NoOpener when xdg-open cannot be
// started or finds no application (its status 3 or 4), Failed with any other
// status other than 0 within `limitMs`, else Opened. An opener still running
// then is left to run and is reaped when it ends.
void WatchOpener(const QString& path, unsigned limitMs,
                 std::function<void(const TOpenResult&)> done);
