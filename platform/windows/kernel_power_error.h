#pragma once
// Windows' words for the last error of this thread, kept as LastPowerError()
// for the user who asked for a power action.

// "GetLastError <n>: <the system's message>".
void NoteLastWindowsError();
