#include "sleep_hook/private_dir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

TUniqueFd OpenPrivateDirectory(const std::string& path) {
    TUniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        syslog(LOG_ERR,
               "cannot open %s: %s (the package's tmpfiles.d entry makes it at boot, or "
               "\"systemd-tmpfiles --create zornik-sleep-hook.conf\" now)",
               path.c_str(), std::strerror(errno));
        return dir;
    }
    struct stat st {};
    if (::fstat(dir.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        syslog(LOG_ERR, "not using %s: not a directory of root's closed to others' writing",
               path.c_str());
        return TUniqueFd();
    }
    return dir;
}
