#pragma once
// What a program and the wake service say to each other over the service's
// socket (SOCK_SEQPACKET, one request a packet, no partial reads):
//   "wake <UTC seconds>\n"  this connection's moment; replaces the one before
//   "clear\n"               this connection has no moment
//   "last\n"                asks what the last sleep did for the caller; the
//                           one request answered: "last-sleep\n" then the
//                           caller's part of the sleep hook's record, one
//                           key=value a line (no line: no record yet)
// Who asks is the kernel's word (SO_PEERCRED), never the message's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Where the package's socket unit listens.
constexpr const char* WakeServiceSocketPath = "/run/zornik-wake.socket";

// No request is longer; a longer packet ends its connection.
constexpr size_t WakeRequestMaxBytes = 64;

// The first line of the answer to "last".
constexpr std::string_view LastSleepAnswerHead = "last-sleep\n";

struct TWakeRequest {
    enum TKind { Invalid, Wake, Clear, Last } Kind = Invalid;
    int64_t Moment = 0; // Wake: UTC seconds, after `now` and at most 366 days ahead
};

// Judges one packet at the UTC moment `now`.
TWakeRequest ParseWakeRequest(std::string_view packet, int64_t now);

std::string FormatWakeRequest(int64_t moment);
