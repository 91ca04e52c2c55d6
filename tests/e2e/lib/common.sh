# Shared parts of the whole-program tests: a scratch directory, a private X
# display, the program started in a directory of its own, polling helpers.
# Every process started here is ended by its pid when the test exits.

set -uo pipefail

E2E_PIDS=()
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zornik-e2e.XXXXXX")

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -n "${PROGRAM_LOG:-}" ] && [ -f "$PROGRAM_LOG" ] && sed 's/^/  program: /' "$PROGRAM_LOG" >&2
    [ -s "$WORK/xvfb.log" ] && sed 's/^/  Xvfb: /' "$WORK/xvfb.log" >&2
    exit 1
}

step() { echo "-- $*"; }

# wait_until <seconds> <command...>: polls until the command succeeds.
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# Starts Xvfb on a display number it picks itself (one that is free) with a
# 1024x768 screen, and exports DISPLAY; XVFB_PID is its process.
start_xvfb() {
    local fifo="$WORK/xvfb.$RANDOM.display"
    # -noreset: no server reset (which refuses connections for a moment)
    # each time the last client leaves.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    E2E_PIDS+=($XVFB_PID)
    wait_until 30 test -s "$fifo" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$(head -n1 "$fifo")"
    wait_until 30 xdpyinfo >/dev/null 2>&1 || fail "display $DISPLAY does not answer"
    SCREEN_H=$(xdpyinfo | sed -n 's/^ *dimensions: *[0-9]*x\([0-9]*\) pixels.*/\1/p' | head -n1)
    [ -n "$SCREEN_H" ] || fail "cannot read the screen size of $DISPLAY"
}

# A private session bus, exported as DBUS_SESSION_BUS_ADDRESS; BUS_PID. A bus
# started after the display is known gives it to what it starts.
start_session_bus() {
    rm -f "$WORK/session_bus"
    dbus-daemon --session --nofork --print-address=3 --address="unix:path=$WORK/session_bus" \
        3>/dev/null >/dev/null 2>"$WORK/session_bus.log" &
    BUS_PID=$!
    E2E_PIDS+=($BUS_PID)
    wait_until 20 test -S "$WORK/session_bus" || fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/session_bus"
}

# A private session bus with the accessibility bus on it: the program and the
# tests' AT-SPI reader find each other there.
start_accessibility_bus() {
    start_session_bus
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 20 eval 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1' ||
        fail "no accessibility bus: $(cat "$WORK/atspi.log")"
}

# Ends one process started here by its pid and waits for it.
end_pid() {
    kill "$1" 2>/dev/null
    wait_until 10 eval "! kill -0 $1 2>/dev/null" || kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# A window manager has taken the display.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The package's wake service, built beside the program, started as systemd
# starts it (the listening socket passed as LISTEN_FDS) on a socket and a
# directory of the test's: WAKE_ENTRY is where it keeps this user's moment.
WAKE_SOCKET="$WORK/wake.socket"
WAKE_DIR="$WORK/zornik-wake"
WAKE_ENTRY="$WAKE_DIR/$(id -u)"
start_wake_service() {
    local service=${ZORNIK_WAKE_SERVICE_BIN:-$(dirname "$PROGRAM")/../wake_service/zornik-wake-service}
    [ -n "${WAKE_SERVICE_PID:-}" ] && return 0
    [ -x "$service" ] || fail "no wake service at $service"
    mkdir -p "$WAKE_DIR" && chmod 700 "$WAKE_DIR"
    WAKE_SERVICE_PID=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../../support/socket_activate.py" \
        "$WAKE_SOCKET" "$service" ZORNIK_WAKE_DIR="$WAKE_DIR")
    E2E_PIDS+=($WAKE_SERVICE_PID)
}

# start_program <dir> [VAR=value...]: runs the program in <dir> (its times
# file lives there), handing its wake moment to the test's wake service,
# with no session bus and, unless given, no system bus and no sound server,
# so nothing can reach this machine's logind or its speakers; with no
# desktop named, so that opening a file takes the desktop-neutral way. Sets PROGRAM_PID and
# PROGRAM_LOG.
start_program() {
    local dir=$1
    shift
    PROGRAM_LOG="$WORK/program.$RANDOM.log"
    mkdir -p "$WORK/runtime" && chmod 700 "$WORK/runtime"
    start_wake_service
    (cd "$dir" && exec env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
        -u GNOME_DESKTOP_SESSION_ID XDG_RUNTIME_DIR="$WORK/runtime" \
        ZORNIK_WAKE_SOCKET="$WAKE_SOCKET" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-session-bus" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus" \
        PULSE_SERVER="unix:$WORK/no-sound-server" \
        "$@" "$PROGRAM" >"$PROGRAM_LOG" 2>&1) &
    PROGRAM_PID=$!
    E2E_PIDS+=($PROGRAM_PID)
}

# The visible window of the program whose title matches the regular
# expression, printed as its X id.
find_window() {
    xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "$1" 2>/dev/null | head -n1
}

window_shown() { [ -n "$(find_window "$1")" ]; }

# "left top width height" of a window, in root coordinates.
geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

has_geometry() { [ "$(geometry "$1")" = "$2" ]; }

# expect_geometry <window> "<left> <top> <width> <height>" <what>
expect_geometry() {
    wait_until 20 has_geometry "$1" "$2" ||
        fail "$3: window at $(geometry "$1"), expected $2"
}

program_ended() { ! kill -0 "$PROGRAM_PID" 2>/dev/null; }

# Sends SIGTERM and waits for the program to end; fails on a non-zero exit.
terminate_program() {
    kill -TERM "$PROGRAM_PID"
    wait_until 30 program_ended || fail "the program did not end on SIGTERM"
    wait "$PROGRAM_PID"
    local rc=$?
    [ $rc -eq 0 ] || fail "the program ended with status $rc"
}
