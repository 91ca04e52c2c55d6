#!/usr/bin/env bash
# The real program against a mock logind on a private bus: a double click on
# each of the three power buttons makes its logind call, and a right click on
# the hibernate button opens the playlist with the desktop's handler for it
# (a recording handler here), never a power call.
# Usage: power_buttons_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/mock_logind.sh"

start_xvfb
H=$SCREEN_H
start_mock_logind
mock_session c7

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

start_program "$dir" DBUS_SYSTEM_BUS_ADDRESS="$MOCK_BUS" \
    XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
wait_until 30 window_shown '^Зорник - 2008$' || fail "no window appeared"
win=$(find_window '^Зорник - 2008$')
expect_geometry "$win" "0 $((H - 48)) 18 18" "collapsed at start"
xdotool mousemove 9 $((H - 39)) click 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded"
top=$((H - 70))
sleep 0.6 # no double click with the next press

step "a right click on the hibernate button opens the playlist"
xdotool mousemove 30 $((top + 9)) click 3
wait_until 30 test -f "$WORK/opened" || fail "the playlist was not opened"
[ "$(cat "$WORK/opened")" = "$(printf '1\n%s' "$dir/PlayList.m3u")" ] ||
    fail "the handler got: $(cat "$WORK/opened")"
[ -z "$(find "$WORK" -name injected)" ] || fail "a file name reached a shell"
sleep 1
mock_called 'Hibernate|PowerOff|Terminate|Suspend' && fail "a right click made a power call: $(mock_calls)"

double_click() {
    sleep 0.6
    xdotool mousemove "$1" "$2" click --repeat 2 --delay 60 1
}

step "double click on the hibernate button: logind Hibernate"
double_click 30 $((top + 9))
wait_until 30 mock_called '^Hibernate ' || fail "no Hibernate call: $(mock_calls)"

step "double click on the log-off button: our session's Terminate"
double_click 10 $((top + 30))
wait_until 30 mock_called '^Terminate' || fail "no Terminate call: $(mock_calls)"

step "double click on the power-off button: logind PowerOff"
double_click 30 $((top + 30))
wait_until 30 mock_called '^PowerOff ' || fail "no PowerOff call: $(mock_calls)"

[ "$(mock_calls | grep -cE '^(Hibernate|Terminate|PowerOff|Suspend|Reboot)')" = 3 ] ||
    fail "power calls: $(mock_calls)"
echo "logind calls:"
mock_calls | sed 's/^/  /'
terminate_program
echo "PASS"
