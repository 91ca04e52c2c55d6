#include "sleep_hook/wake_sources.h"
#include "sleep_hook/unique_fd.h"
#include "sleep_hook/wake_file.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/openat2.h>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Descriptors that name a file without opening it: no file system is asked
// anything for them, so a mount that never answers cannot hold the hook.
constexpr int PathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
// Below a user's runtime directory nothing leaves its file system or
// follows a link.
constexpr uint64_t ResolveFlags = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

// How long one user's files may take to be read. Nothing below should ever
// wait; this bounds what the checks did not foresee.
constexpr auto UserDeadline = std::chrono::seconds(2);

bool AllDigits(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The mount a descriptor is on. statx does not ask the file system with
// AT_STATX_DONT_SYNC (called directly: the C library's stand-in on kernels
// without it may stat the file); a kernel before 5.8 gives the mount in the
// descriptor's own record instead, which asks nothing either.
std::optional<uint64_t> MountId(int fd) {
    struct statx sx {};
    if (::syscall(SYS_statx, fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                  STATX_MNT_ID, &sx) == 0 &&
        (sx.stx_mask & STATX_MNT_ID))
        return sx.stx_mnt_id;
    const std::string record = "/proc/self/fdinfo/" + std::to_string(fd);
    FILE* file = std::fopen(record.c_str(), "re");
    if (!file)
        return std::nullopt;
    std::optional<uint64_t> id;
    char line[256];
    unsigned long long value = 0;
    while (!id && std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "mnt_id: %llu", &value) == 1)
            id = value;
    std::fclose(file);
    return id;
}

// A mount point as /proc/self/mountinfo escapes it (\040 for a space).
std::string Unescaped(std::string_view field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3') {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

struct TMount {
    std::string point;
    std::string type;
};

// The mount with id `id`, from the system's table of mounts, which is read
// without asking any of them.
std::optional<TMount> FindMount(uint64_t id) {
    FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (!table)
        return std::nullopt;
    std::optional<TMount> found;
    char* line = nullptr;
    size_t size = 0;
    while (!found && ::getline(&line, &size, table) > 0) {
        // <id> <parent> <major:minor> <root> <mount point> <options> [<tag>...] - <type> ...
        unsigned long long lineId = 0;
        char point[4096];
        if (std::sscanf(line, "%llu %*u %*s %*s %4095s", &lineId, point) != 2 || lineId != id)
            continue;
        const char* dash = std::strstr(line, " - ");
        char type[256];
        if (dash && std::sscanf(dash + 3, "%255s", type) == 1)
            found = TMount{Unescaped(point), type};
    }
    std::free(line);
    std::fclose(table);
    return found;
}

// What was found in one user's runtime directory: a moment, or why it was
// set aside (one line for the log). It crosses a pipe from the child that
// read it, so it holds no pointers.
struct TUserWake {
    int64_t moment = 0; // 0: none
    uid_t owner = 0;
    char complaint[512] = {};
};

class TUserReader {
public:
    TUserReader(int root, uint64_t rootMount, const std::string& runtimeRoot, const char* name)
        : root_(root), rootMount_(rootMount), shown_(runtimeRoot + "/" + name), name_(name),
          named_(static_cast<uid_t>(std::strtoul(name, nullptr, 10))) {
        // Until its real owner is known, the user the directory is named for.
        result_.owner = named_;
    }

    TUserWake Read(int64_t now) {
        TUniqueFd user = OpenUserDirectory();
        if (!user)
            return result_;
        TUniqueFd dir = Below(user.Get(), "zornik", O_PATH | O_DIRECTORY);
        if (!dir) {
            if (errno != ENOENT)
                Complain(shown_ + "/zornik", Fault(errno));
            return result_;
        }
        const std::string path = shown_ + "/zornik/wake";
        // Named first, judged by what it is, then opened: no FIFO or device
        // is ever opened, and the opened file must be the one judged.
        TUniqueFd named = Below(dir.Get(), "wake", O_PATH);
        struct stat judged {};
        if (!named || ::fstat(named.Get(), &judged) != 0) {
            if (errno == ENOENT)
                return result_;
            return Complain(path, errno == ELOOP ? "a symbolic link" : Fault(errno));
        }
        if (S_ISLNK(judged.st_mode))
            return Complain(path, "a symbolic link");
        if (!S_ISREG(judged.st_mode))
            return Complain(path, "not a regular file");
        if (judged.st_uid != result_.owner)
            return Complain(path, "not owned by the user of its directory");
        TUniqueFd file = Below(dir.Get(), "wake", O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (!file)
            return Complain(path, Fault(errno));
        struct stat opened {};
        if (::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_dev != judged.st_dev || opened.st_ino != judged.st_ino ||
            opened.st_uid != result_.owner)
            return Complain(path, "replaced while it was read");
        char buffer[WakeFileMaxBytes + 1];
        size_t length = 0;
        while (length < sizeof buffer) {
            const ssize_t got = ::read(file.Get(), buffer + length, sizeof buffer - length);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Complain(path, std::strerror(errno));
            if (got == 0)
                break;
            length += static_cast<size_t>(got);
        }
        const TWakeFile parsed = ParseWakeFile(std::string_view(buffer, length), now);
        if (parsed.verdict != TWakeFileVerdict::Valid)
            return Complain(path, DescribeWakeFileVerdict(parsed.verdict));
        result_.moment = parsed.moment;
        return result_;
    }

    const std::string& Shown() const { return shown_; }
    uid_t Named() const { return named_; }

private:
    static const char* Fault(int error) {
        if (error == EXDEV)
            return "on another file system";
        if (error == ELOOP || error == ENOTDIR)
            return "a link or not a directory";
        return std::strerror(error);
    }

    TUserWake Complain(const std::string& path, const std::string& why) {
        std::snprintf(result_.complaint, sizeof result_.complaint, "ignoring %s (uid %u): %s",
                      path.c_str(), static_cast<unsigned>(result_.owner), why.c_str());
        return result_;
    }

    // The user's runtime directory, accepted only where it is a directory of
    // the runtime root's own file system or the tmpfs that logind mounts on
    // it for the user's session. A user may mount anything they own, their
    // runtime directory included (fusermount3), and a FUSE file system that
    // never answers would hold every sleep.
    TUniqueFd OpenUserDirectory() {
        TUniqueFd user(::openat(root_, name_, PathFlags | O_DIRECTORY));
        if (!user) {
            if (errno != ENOENT)
                Complain(shown_, Fault(errno));
            return user;
        }
        const auto mount = MountId(user.Get());
        if (!mount || *mount != rootMount_) {
            const auto found = mount ? FindMount(*mount) : std::nullopt;
            if (!found || found->type != "tmpfs" || found->point != shown_) {
                Complain(shown_, "on another file system" +
                                     (found ? " (" + found->type + ")" : std::string()));
                return TUniqueFd();
            }
        }
        // Only now, on a file system known to answer, is anything asked.
        struct stat st {};
        if (::fstat(user.Get(), &st) != 0) {
            Complain(shown_, Fault(errno));
            return TUniqueFd();
        }
        result_.owner = st.st_uid;
        return user;
    }

    // `name` in `dir`, neither reached through a link nor on another mount,
    // opened with `flags` (O_PATH: named only).
    static TUniqueFd Below(int dir, const char* name, int flags) {
        flags |= O_NOFOLLOW | O_CLOEXEC;
        open_how how{};
        how.flags = static_cast<uint64_t>(flags);
        how.resolve = ResolveFlags;
        TUniqueFd fd(static_cast<int>(::syscall(SYS_openat2, dir, name, &how, sizeof how)));
        if (fd || errno != ENOSYS)
            return fd;
        // A kernel before openat2 (5.6): named as a path alone, which asks
        // the file system nothing, refused when on another mount, and only
        // then opened, through the descriptor that named it.
        TUniqueFd path(::openat(dir, name, PathFlags | (flags & O_DIRECTORY)));
        if (!path)
            return path;
        const auto parentMount = MountId(dir);
        const auto mount = MountId(path.Get());
        if (!parentMount || !mount || *parentMount != *mount) {
            errno = EXDEV;
            return TUniqueFd();
        }
        if (flags & O_PATH)
            return path;
        struct stat st {};
        if (::fstat(path.Get(), &st) != 0 || S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return TUniqueFd();
        }
        const std::string reopened = "/proc/self/fd/" + std::to_string(path.Get());
        return TUniqueFd(::open(reopened.c_str(), flags & ~O_NOFOLLOW));
    }

    int root_;
    uint64_t rootMount_;
    std::string shown_;
    const char* name_;
    uid_t named_;
    TUserWake result_;
};

// Runs `work` in a child process that is killed when it takes longer than
// UserDeadline, and gives what it wrote; nothing when it gave no whole
// answer in time. Whatever file system a user finds to put in the way, and
// whatever directory lock they hold, no sleep waits on it for longer than
// that. Where no child can be made, `work` runs here.
std::optional<std::string> WithDeadline(const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return work();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return work();
    }
    if (child == 0) {
        // A child stuck for good must hold nothing that anyone waits on.
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        ::close(channel[0]);
        const std::string answer = work();
        size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t n = ::write(channel[1], answer.data() + sent, answer.size() - sent);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(1);
            sent += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    const auto deadline = std::chrono::steady_clock::now() + UserDeadline;
    std::string answer;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{channel[0], POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&wait, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        ended = n == 0;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    if (ended) {
        // Done with every file it opened: it only has to end.
        if (::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return answer;
        return std::nullopt;
    }
    ::kill(child, SIGKILL);
    // A child stuck in the kernel may never end; it is not waited for long.
    for (int i = 0; i < 20 && ::waitpid(child, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::nullopt;
}

// Reads one user's files under the deadline.
TUserWake ReadWithDeadline(TUserReader& reader, int64_t now) {
    const auto answer = WithDeadline([&] {
        const TUserWake found = reader.Read(now);
        return std::string(reinterpret_cast<const char*>(&found), sizeof found);
    });
    TUserWake result;
    if (answer && answer->size() == sizeof result) {
        std::memcpy(&result, answer->data(), sizeof result);
        return result;
    }
    result.owner = reader.Named();
    std::snprintf(result.complaint, sizeof result.complaint,
                  "skipping %s (uid %u): its files gave no answer within %lld s",
                  reader.Shown().c_str(), static_cast<unsigned>(result.owner),
                  static_cast<long long>(UserDeadline.count()));
    return result;
}

// The names of the users' directories in the runtime root `root`, one a
// line, or "!" and why it cannot be listed.
std::string ListUsers(int root) {
    const int copy = ::dup(root);
    DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!listing) {
        const std::string why = std::strerror(errno);
        if (copy >= 0)
            ::close(copy);
        return "!" + why;
    }
    std::string names;
    while (const dirent* entry = ::readdir(listing))
        // Only the users' directories, named by their uid, are looked at.
        if (AllDigits(entry->d_name))
            names += std::string(entry->d_name) + "\n";
    ::closedir(listing);
    return names;
}

} // namespace

std::optional<TWakeSource> EarliestWakeMoment(const std::string& runtimeRoot, int64_t now,
                                              TUserReading reading, std::string* fault) {
    auto failed = [&](const std::string& why) {
        syslog(LOG_WARNING, "%s", why.c_str());
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    TUniqueFd root(::open(runtimeRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto rootMount = root ? MountId(root.Get()) : std::nullopt;
    if (!root || !rootMount)
        return failed("cannot open the runtime root " + runtimeRoot + ": " + std::strerror(errno));
    // Listing it takes the directory's lock, which anyone who may list it
    // can hold (getdents into a buffer that never pages in): under the
    // same deadline as each user's files.
    const auto listed = reading == TUserReading::InChild
                            ? WithDeadline([&] { return ListUsers(root.Get()); })
                            : std::optional<std::string>(ListUsers(root.Get()));
    if (!listed)
        return failed("cannot list the runtime root " + runtimeRoot + ": no answer within " +
                      std::to_string(UserDeadline.count()) + " s");
    if (!listed->empty() && listed->front() == '!')
        return failed("cannot list the runtime root " + runtimeRoot + ": " + listed->substr(1));
    std::optional<TWakeSource> earliest;
    size_t from = 0;
    for (size_t end; (end = listed->find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string name = listed->substr(from, end - from);
        if (!AllDigits(name))
            continue;
        TUserReader reader(root.Get(), *rootMount, runtimeRoot, name.c_str());
        const TUserWake found =
            reading == TUserReading::InChild ? ReadWithDeadline(reader, now) : reader.Read(now);
        if (found.complaint[0])
            syslog(LOG_WARNING, "%s", found.complaint);
        if (found.moment && (!earliest || found.moment < earliest->moment))
            earliest = TWakeSource{found.moment, found.owner};
    }
    return earliest;
}
