// Loads winmm.dll and powrprof.dll as the program does (SystemLibrary), or
// by bare name as a plain LoadLibraryW does ("plain"): the test's control
// that a DLL planted beside a program is loaded where nothing prevents it.
#include "platform/windows/kernel_system_library.h"

#include <cstring>
#include <initializer_list>

int main(int argc, char** argv) {
    const bool plain = argc > 1 && std::strcmp(argv[1], "plain") == 0;
    if (!plain)
        LimitDllSearchToSystem();
    int missing = 0;
    for (const wchar_t* name : {L"winmm.dll", L"powrprof.dll"})
        missing += (plain ? ::LoadLibraryW(name) : SystemLibrary(name)) == nullptr;
    return missing;
}
