#include "platform/kernel/system_log.h"

#include <cstdio>
#include <syslog.h>

void WriteSystemLog(const std::string& text) {
    std::fprintf(stderr, "zornik: %s\n", text.c_str());
    openlog("zornik", LOG_PID, LOG_USER);
    syslog(LOG_NOTICE, "%s", text.c_str());
    closelog();
}
