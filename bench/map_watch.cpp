// Start-up time as the X server sees it: from the moment a program is started
// to the moment its first top-level window is mapped.
//
//   map_watch <program> [arguments...]
//
// Listens on $DISPLAY's root window for the map of any of its children, then
// starts the program (in the current directory, with this environment) and
// prints "<pid> <milliseconds> <window> <cpu milliseconds>" once a window
// maps: the wall time since the start and the CPU time the program's threads
// had used by then. It stays the program's
// parent: it ends with the program's status when the program ends (whoever
// ends it), so the caller may end the program by its pid.

#include <xcb/xcb.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

double MonotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Run time of all the threads of `pid` so far, from the scheduler's account.
double CpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "schedstat");
        double runNs = 0;
        if (stat >> runNs)
            ns += runNs;
    }
    return ns / 1e6;
}

int ExitStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "map_watch: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the selection is in force before the program starts.
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error{
            xcb_request_check(x, xcb_change_window_attributes_checked(x, screens.data->root,
                                                                      XCB_CW_EVENT_MASK, &mask)),
            &std::free}) {
        std::fprintf(stderr, "map_watch: cannot watch the root window\n");
        return 2;
    }

    const double start = MonotonicMs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("map_watch: fork");
        return 2;
    }
    if (pid == 0) {
        close(xcb_get_file_descriptor(x));
        execvp(argv[1], argv + 1);
        std::perror("map_watch: exec");
        _exit(127);
    }

    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const double elapsed = MonotonicMs() - start;
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            std::free(event);
            std::printf("%d %.3f 0x%x %.3f\n", static_cast<int>(pid), elapsed, window, CpuMs(pid));
            std::fflush(stdout);
            break;
        }
        std::free(event);
    }
    xcb_disconnect(x);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 2;
    }
    return ExitStatus(status);
}
