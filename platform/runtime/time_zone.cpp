#include "platform/runtime/time_zone.h"

std::mutex& TimeZoneMutex() {
    static std::mutex mutex;
    return mutex;
}
