#!/usr/bin/env bash
# The real program against a mock logind on a private bus: a double click on
# each of the three power buttons makes its logind call (the hibernate
# button's a Suspend once logind says it cannot hibernate), a double click that
# begins on the collapsed or hidden button makes none, and a right click on
# the hibernate button opens the playlist with the desktop's handler for it
# (a recording handler here), never a power call.
# Usage: power_buttons_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/mock_logind.sh"

start_xvfb
H=$SCREEN_H
trap 'mock_logind_stop; e2e_cleanup' EXIT
# Exports DBUS_SYSTEM_BUS_ADDRESS for the mock; our session answers for any pid.
mock_logind_start "$WORK" || fail "the mock logind did not start"

step "a recording handler for playlists"
mkdir -p "$WORK/data/applications" "$WORK/config" "$WORK/bin"
cat >"$WORK/bin/record-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$#" "\$@" >"$WORK/opened.tmp" && mv "$WORK/opened.tmp" "$WORK/opened"
SCRIPT
chmod +x "$WORK/bin/record-open"
cat >"$WORK/data/applications/zornik-record.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Record
Exec=$WORK/bin/record-open %f
MimeType=audio/x-mpegurl;text/plain;
DESKTOP
# A playlist is plain text to file(1), which the neutral opener asks.
cat >"$WORK/config/mimeapps.list" <<LIST
[Default Applications]
audio/x-mpegurl=zornik-record.desktop
text/plain=zornik-record.desktop
LIST

# A directory name that would run a command if it ever passed through a shell.
dir="$WORK/play list \$(touch injected);'q'"
mkdir "$dir"
printf '7:45:00\r\n23:30:00\r\n' >"$dir/Times.dyx"
printf '#EXTM3U\n/music/wake.mp3\n' >"$dir/PlayList.m3u"

start_program "$dir" DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
    XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
win=$(find_window '^(Зорник|Zornik) - 2008$')
expect_geometry "$win" "0 $((H - 48)) 18 18" "collapsed at start"
power_calls() { mock_logind_calls | grep -E '^(Hibernate|Suspend|PowerOff|Reboot|Terminate)'; }
no_power_calls() {
    sleep 1
    [ -z "$(power_calls)" ] || fail "$1 made a power call: $(power_calls)"
}

# The first press of these double clicks expands the window, which puts the
# log-off button under the pointer for the second press: that press is an
# ordinary one, as the double click began on another control.
step "a double click on the collapsed button only expands the window"
xdotool mousemove 9 $((H - 39)) click --repeat 2 --delay 150 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded by the double click"
no_power_calls "a double click on the collapsed button"

step "a double click on the hidden button only brings the window back"
sleep 0.6
xdotool mousemove 9 $((H - 61)) click 1
expect_geometry "$win" "0 $((H - 48)) 18 18" "collapsed"
sleep 0.6
# A right click in the collapsed button's second lowest row hides it under the
# pointer, which rests on the hidden button's top row without moving.
xdotool mousemove 9 $((H - 32)) click 3
expect_geometry "$win" "0 $((H - 32)) 18 18" "hidden"
sleep 0.6
xdotool click --repeat 2 --delay 150 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded by the double click"
no_power_calls "a double click on the hidden button"
top=$((H - 70))
sleep 0.6 # no double click with the next press

step "a right click on the hibernate button opens the playlist"
xdotool mousemove 30 $((top + 9)) click 3
wait_until 30 test -f "$WORK/opened" || fail "the playlist was not opened"
[ "$(cat "$WORK/opened")" = "$(printf '1\n%s' "$dir/PlayList.m3u")" ] ||
    fail "the handler got: $(cat "$WORK/opened")"
[ -z "$(find "$WORK" -name injected)" ] || fail "a file name reached a shell"
no_power_calls "a right click"

double_click() {
    sleep 0.6
    xdotool mousemove "$1" "$2" click --repeat 2 --delay 60 1
}

step "double click on the hibernate button: logind Hibernate"
double_click 30 $((top + 9))
mock_logind_wait_call 'Hibernate False' 30 || fail "no Hibernate call"

step "hibernation unavailable (CanHibernate \"na\"): the same double click suspends"
mock_logind_answer CanHibernate na || fail "cannot change the mock's CanHibernate"
double_click 30 $((top + 9))
mock_logind_wait_call 'Suspend False' 30 || fail "no Suspend call"

step "double click on the log-off button: our session's Terminate"
double_click 10 $((top + 30))
mock_logind_wait_call 'Terminate' 30 || fail "no Terminate call"

step "double click on the power-off button: logind PowerOff"
double_click 30 $((top + 30))
mock_logind_wait_call 'PowerOff False' 30 || fail "no PowerOff call"

[ "$(power_calls)" = "$(printf 'Hibernate False\nSuspend False\nTerminate\nPowerOff False')" ] ||
    fail "power calls: $(power_calls)"
echo "logind calls:"
mock_logind_calls | sed 's/^/  /'
terminate_program
echo "PASS"
