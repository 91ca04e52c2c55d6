#!/usr/bin/env bash
# A second start through the desktop launcher, as from the menu, brings the
# running program's window to the front and gives it the keyboard, and no
# second program runs; under Openbox and under xfwm4, with another window in
# front. The launcher is the packaged one, with the session bus the first
# program owns its folder's name on. A start in another data directory is
# another program.
# Usage: second_start_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

mkdir -p "$WORK/runtime" "$WORK/data" "$WORK/bin" && chmod 700 "$WORK/runtime"
sed -e "s|@ZORNIK_PROGRAM@|$PROGRAM|" -e 's|@ZORNIK_ALARM_SOUND@|/usr/share/sounds/alarm.oga|' \
    "$(dirname "$0")/../../packaging/zornik-desktop.in" >"$WORK/bin/zornik-desktop"
chmod +x "$WORK/bin/zornik-desktop"

# launch <data home> [seconds]: the launcher as the desktop runs it, with
# nothing that reaches this machine's logind; ended after the seconds given.
launch() {
    local limit=()
    [ -n "${2:-}" ] && limit=(timeout "$2")
    env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_RUNTIME_DIR="$WORK/runtime" \
        XDG_DATA_HOME="$1" HOME="$WORK/home" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus" \
        "${limit[@]}" "$WORK/bin/zornik-desktop"
}

# on_terminal <command...>: the command with a terminal for its output, as
# from a shell window; its output, carriage returns dropped, on stdout.
# script(1) runs the command with $SHELL, which is sh where no login set it.
on_terminal() {
    SHELL=/bin/bash script -q -e -c "$(printf '%q ' "$@")" /dev/null </dev/null | sed -u 's/\r$//'
}

# The program's windows on this display, one X id a line.
program_windows() { xdotool search --all --onlyvisible --name '^(Зорник|Zornik) - 2008$' 2>/dev/null; }

active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# The keyboard goes to the window or one of its children.
focus_in() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    [ "$focus" = "$1" ] || xwininfo -children -id "$1" | grep -q "^ *$(printf '0x%x' "$focus") "
}

# The data directory's path in another script, under xfwm4: the running
# program and the launcher name it alike.
for wm in openbox xfwm4; do
    step "$wm"
    data=$WORK/data
    [ "$wm" = xfwm4 ] && data=$WORK/данные
    start_xvfb
    start_session_bus
    case $wm in
    openbox) openbox --sm-disable >"$WORK/$wm.log" 2>&1 & ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable >"$WORK/$wm.log" 2>&1 & ;;
    esac
    WM_PID=$!
    E2E_PIDS+=($WM_PID)
    wait_until 60 wm_ready || fail "$wm did not start: $(tail -n 5 "$WORK/$wm.log")"

    # Started from a terminal, the program says where its window is, in the
    # user's language.
    PROGRAM_LOG="$WORK/$wm.program.log"
    on_terminal env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 bash -c "$(declare -f launch); WORK=$(printf %q "$WORK"); launch $(printf %q "$data")" \
        >"$PROGRAM_LOG" 2>&1 &
    LAUNCHER_PID=$!
    E2E_PIDS+=($LAUNCHER_PID)
    wait_until 30 eval '[ -n "$(program_windows)" ]' || fail "$wm: no window appeared"
    win=$(program_windows)
    program_pid=$(xdotool getwindowpid "$win")
    where="Zornik is running: the small square at the bottom-left corner of the screen. Click it to set the alarm."
    wait_until 10 grep -qxF "$where" "$PROGRAM_LOG" ||
        fail "$wm: on a terminal the program did not say where its window is: $(cat "$PROGRAM_LOG")"

    xmessage -geometry 400x300+0+300 -title zornik-other "another window" &
    OTHER_PID=$!
    E2E_PIDS+=($OTHER_PID)
    wait_until 20 eval 'other=$(xdotool search --onlyvisible --name "^zornik-other$" | head -n1); [ -n "$other" ]' ||
        fail "$wm: no other window"
    for round in 1 2; do
        xdotool windowactivate "$other" 2>/dev/null
        wait_until 10 active_is "$other" || fail "$wm: the other window did not come to the front"
        wait_until 10 focus_in "$other" || fail "$wm: the other window has no keyboard"

        # The second start ends at once, successfully; from the menu it says
        # nothing, on a terminal that the window came forward.
        second_log="$WORK/$wm.second.$round.log"
        if [ "$round" = 1 ]; then
            launch "$data" 20 >"$second_log" 2>&1
            rc=$?
            [ -s "$second_log" ] && fail "$wm: the second start said: $(cat "$second_log")"
        else
            on_terminal env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 bash -c "$(declare -f launch); WORK=$(printf %q "$WORK"); launch $(printf %q "$data") 20" \
                >"$second_log" 2>&1
            rc=$?
            [ "$(cat "$second_log")" = "Зорник уже запущен; его окно выведено на передний план." ] ||
                fail "$wm: on a terminal the second start said: $(cat "$second_log")"
        fi
        [ $rc -eq 0 ] || fail "$wm: the second start ended with $rc: $(cat "$second_log")"
        wait_until 10 active_is "$win" ||
            fail "$wm: round $round: the active window is $(xdotool getactivewindow), not the program's $win"
        wait_until 10 focus_in "$win" ||
            fail "$wm: round $round: the keyboard is at $(xdotool getwindowfocus), not in $win"
        [ "$(program_windows | wc -l)" -eq 1 ] || fail "$wm: a second program runs: $(program_windows)"
        kill -0 "$program_pid" || fail "$wm: the first program ended"
        echo "   round $round: the program's window $win is active and has the keyboard"
    done

    # Another data directory has a program of its own.
    launch "$WORK/other-data" >"$WORK/$wm.other.log" 2>&1 &
    OTHER_LAUNCHER_PID=$!
    E2E_PIDS+=($OTHER_LAUNCHER_PID)
    wait_until 30 eval '[ "$(program_windows | wc -l)" -eq 2 ]' ||
        fail "$wm: no program for another data directory"
    for w in $(program_windows); do
        pid=$(xdotool getwindowpid "$w")
        kill -TERM "$pid"
    done
    for pid in $LAUNCHER_PID $OTHER_LAUNCHER_PID; do
        wait_until 30 eval "! kill -0 $pid 2>/dev/null" || fail "$wm: a program did not end on SIGTERM"
        wait "$pid" || fail "$wm: a program ended with status $?"
    done
    end_pid "$OTHER_PID"
    end_pid "$WM_PID"
    end_pid "$BUS_PID"
    end_pid "$XVFB_PID"
    unset DISPLAY
done
echo "PASS"
