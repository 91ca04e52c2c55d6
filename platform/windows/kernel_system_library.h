#pragma once
// Windows' own DLLs that are not on its KnownDLLs list (winmm, powrprof),
// loaded only from the system folder: never from the program's folder, where
// an unzipped portable copy may sit beside a DLL of somebody else's.

#include <windows.h>

// Makes the system folder the only place DLLs load from by default, for the
// whole process; first thing in the program, before any DLL is loaded.
void LimitDllSearchToSystem();

// `name` (e.g. L"winmm.dll") from the system folder; null where it is not there.
HMODULE SystemLibrary(const wchar_t* name);

// A function of `module` by name, through the generic pointer type, which
// converts to any other function pointer without a warning.
template <class F> F LibraryFunction(HMODULE module, const char* name) {
    return module
               ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)))
               : nullptr;
}
