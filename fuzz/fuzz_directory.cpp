/*
 * Makes a uniquely named directory by having mkdtemp fill in a path template.
 */
#include "fuzz/fuzz_directory.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

std::string MakeFuzzDirectory() {
    const char* parent = std::getenv("TMPDIR");
    std::string pattern =
        std::string(parent != nullptr && *parent != '\0' ? parent : "/tmp") + "/zornik-fuzz-XXXXXX";
    // mkdtemp overwrites the X's in place, so it gets a writable, null-terminated copy; pattern
    // stays whole for perror.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::abort();
    }
    return name.data();
}
