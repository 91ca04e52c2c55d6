#pragma once
// The wake moments that users' alarm clocks publish in their runtime
// directories, <runtime root>/<uid>/zornik/wake. Every file is untrusted:
// nothing is followed through a link or onto another file system, nothing
// but a regular file owned by the directory's user is read, and each file
// set aside is logged once, with the user it belongs to.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

struct TWakeSource {
    int64_t moment; // UTC seconds since 1970
    uid_t uid;      // the user whose directory published it
};

// Where the runtime root is listed and each user's files are read: in a
// child process that is killed when it takes more than 2 s, so that no file
// system and no directory lock can hold the sleep, or in this process, for
// a fuzzer that must see the code it runs.
enum class TUserReading { InChild, InProcess };

// The earliest valid moment of all users' files after `now` (UTC seconds),
// or nothing. The runtime root is listed under the same deadline as each
// user's files. A runtime root that cannot be opened or listed is logged,
// and said in `fault` where given.
std::optional<TWakeSource> EarliestWakeMoment(const std::string& runtimeRoot, int64_t now,
                                              TUserReading reading = TUserReading::InChild,
                                              std::string* fault = nullptr);
