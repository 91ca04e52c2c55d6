#pragma once
// The wake service's loop: takes wake moments from users' programs on a
// listening socket and keeps, in its own directory, one entry for each uid
// that has one: the earliest moment of that uid's connections, written whole
// under a temporary name and renamed. A moment lives as long as the
// connection that gave it. The service never waits on a client: every socket
// is non-blocking, a request is one bounded packet, each uid has a few
// connections at most, a connection that has no moment and says nothing is
// closed after a while, and an answer that cannot be sent at once ends the
// connection.

#include <cstddef>

struct TWakeServiceLimits {
    size_t ConnectionsPerUid = 16;
    size_t Connections = 900;
    int SilentSeconds = 10; // a connection without a moment
};

// Serves `listener` (a listening SOCK_SEQPACKET socket) with the directory
// `dir` (a descriptor) until SIGTERM or SIGINT; then removes its entries and
// returns 0. Entries found at the start are a former run's and go.
int RunWakeService(int listener, int dir, const TWakeServiceLimits& limits = {});
