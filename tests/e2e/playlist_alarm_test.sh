#!/usr/bin/env bash
# The real program woken by its own timer, heard through a real sound server
# (PulseAudio with a null sink, recorded from its monitor). When the
# playlist cannot play (no player, no playlist, a player that fails at once),
# the program rings the alarm itself within 3 s, says why in the user's
# language, and falls silent within 1 s of a click on the box's button;
# logind's idle inhibitor is held from the wake-up until then. An opener
# that ends well but plays nothing rings the same way 30 s after the request.
# A player that plays is heard, and the program adds no sound and no box; an
# output muted or turned down after the wake switch was ticked is unmuted and
# turned back up before the request, one left alone is not touched.
# Each case runs in a process of its own, with its own display, buses, mock
# logind and sound server, several at a time.
# Usage: playlist_alarm_test.sh <path of the program> [<case>]

CASES=(no-player no-player-en no-xdg-utils no-playlist no-playlist-en player-fails player-fails-en
       plays-nothing plays-nothing-en output-muted output-turned-down output-unchanged)

if [ $# -lt 2 ]; then
    # The cases, several at once: each is mostly waiting for its wake-up.
    jobs_at_once=${ZORNIK_E2E_JOBS:-6}
    out=$(mktemp -d "${TMPDIR:-/tmp}/zornik-e2e-cases.XXXXXX")
    pids=()
    trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait; rm -rf "$out"' EXIT
    for name in "${CASES[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]; do sleep 0.5; done
        (bash "$0" "$1" "$name" >"$out/$name.log" 2>&1; echo $? >"$out/$name.rc") &
        pids+=($!)
        sleep 2 # the start-ups apart: each starts a display, buses and a sound server
    done
    wait
    failed=0
    for name in "${CASES[@]}"; do
        cat "$out/$name.log"
        [ "$(cat "$out/$name.rc" 2>/dev/null)" = 0 ] || { echo "FAILED: $name"; failed=1; }
    done
    [ $failed -eq 0 ] && echo "PASS"
    exit $failed
fi
CASE=$2

PROGRAM=$(realpath "$1")
LIB="$(dirname "$0")/lib"
. "$LIB/common.sh"
. "$LIB/mock_logind.sh"

RATE=8000
start_xvfb
H=$SCREEN_H
trap 'mock_logind_stop; e2e_cleanup' EXIT
mock_logind_start "$WORK" || fail "the mock logind did not start"

step "a session bus with the accessibility bus, to read the box"
start_accessibility_bus
# The desktop's screen saver service, as a mock that logs its calls.
/usr/bin/python3 -m dbusmock --session -l "$WORK/screensaver.log" org.freedesktop.ScreenSaver \
    /org/freedesktop/ScreenSaver org.freedesktop.ScreenSaver >"$WORK/screensaver.out" 2>&1 &
E2E_PIDS+=($!)
screensaver_method() {
    dbus-send --session --print-reply --dest=org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver \
        org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.ScreenSaver "$@" >/dev/null 2>&1
}
wait_until 30 screensaver_method string:Inhibit string:ss string:u "string:ret = 7" ||
    fail "no screen saver mock: $(cat "$WORK/screensaver.out")"
screensaver_method string:UnInhibit string:u string: string: || fail "no UnInhibit in the mock"
screensaver_calls() { grep -c "$1" "$WORK/screensaver.log" 2>/dev/null; }
dump() { /usr/bin/python3 "$LIB/atspi_dump.py" zornik 2>&1; }

step "a sound server with one null sink"
mkdir -p "$WORK/pulse"
export PULSE_RUNTIME_PATH="$WORK/pulse" PULSE_SERVER="unix:$WORK/pulse/native"
HOME="$WORK/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L "module-null-sink sink_name=S" \
    -L "module-native-protocol-unix socket=$WORK/pulse/native auth-anonymous=1" \
    >"$WORK/pulse.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 30 pactl info >/dev/null 2>&1 || fail "the sound server did not start: $(cat "$WORK/pulse.log")"

# A zone in which it is about noon now, so that the wake moment is today.
hour=$((10#$(date -u +%H)))
ahead=$(((12 - hour + 24) % 24))
[ $ahead -gt 12 ] && ahead=$((ahead - 24))
export TZ="ZRN$((-ahead))"

inhibitors() { mock_logind_inhibitors idle; }

# run_case <name> <language> <opener body, or "none" for no xdg-open> <playlist: yes|no>
# Starts the program with its wake moment 12 s ahead and the recording
# running, answers the box the ticked switch may bring; sets DIR, REC, MOMENT.
run_case() {
    local name=$1 language=$2 opener=$3 playlist=$4
    DIR="$WORK/$name/Будильник"
    # The program of the case before has ended, and with it its inhibitor.
    wait_until 10 eval '[ "$(inhibitors)" -eq 0 ]' || fail "$name: an idle inhibitor left over"
    mkdir -p "$DIR" "$WORK/$name/bin"
    if [ "$opener" != none ]; then
        printf '#!/bin/sh\n%s\n' "$opener" >"$WORK/$name/bin/xdg-open"
        chmod +x "$WORK/$name/bin/xdg-open"
    fi
    [ "$playlist" = yes ] && printf '#EXTM3U\n/music/wake.ogg\n' >"$DIR/PlayList.m3u"
    MOMENT=$(($(date +%s) + 12))
    printf '%s\r\n23:30:00\r\n' "$(date -d "@$MOMENT" +%H:%M:%S)" >"$DIR/Times.dyx"
    REC="$WORK/$name.raw"
    parec -d S.monitor --format=s16le --rate=$RATE --channels=1 --raw --latency-msec=20 >"$REC" &
    REC_PID=$!
    E2E_PIDS+=($REC_PID)
    # Only the fake opener: none at all stands for a system without xdg-utils.
    local path="$WORK/$name/bin:/usr/local/bin:/usr/bin:/bin"
    [ "$opener" = none ] && path="$WORK/$name/bin"
    start_program "$DIR" LANGUAGE= LC_ALL= LC_MESSAGES= LANG="$language" TZ="$TZ" PATH="$path" \
        DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        PULSE_SERVER="$PULSE_SERVER"
    wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "$name: no window appeared"
    local win
    win=$(find_window '^(Зорник|Zornik) - 2008$')
    xdotool mousemove 9 $((H - 39)) click 1
    expect_geometry "$win" "0 $((H - 70)) 214 40" "$name: expanded"
    sleep 0.6 # no double click with the previous press
    xdotool mousemove 47 $((H - 61)) click 1
    # This machine has no wake clock: the warning box that says so is answered.
    if wait_until 5 window_shown '^(Зорник|Zornik)$'; then
        xdotool windowfocus --sync "$(find_window '^(Зорник|Zornik)$')" key Return
        wait_until 10 eval '! window_shown "^(Зорник|Zornik)\$"' || fail "$name: the warning box did not close"
    fi
    [ -n "${AFTER_TICK:-}" ] && eval "$AFTER_TICK"
    [ $(date +%s) -lt $MOMENT ] || fail "$name: too slow to arm before the wake moment"
    wait_until 30 eval '[ "$(inhibitors)" -ge 1 ]' || fail "$name: no idle inhibitor at the wake-up"
    [ $(date +%s) -ge $MOMENT ] || fail "$name: the inhibitor came before the wake-up"
}

# The recording's figures, with its last byte recorded now.
figures() {
    local size
    size=$(stat -c %s "$REC")
    /usr/bin/python3 "$LIB/sound_figures.py" "$REC" $RATE "$(date +%s.%N)" "$size"
}

end_case() {
    kill "$REC_PID" 2>/dev/null
    terminate_program
}

# failing_case <name> <language> <opener body> <playlist> <reason in the box>
failing_case() {
    local name=$1 language=$2 reason=$5 failed_at
    step "$name ($language)"
    run_case "$1" "$2" "$3" "$4"
    wait_until 50 eval 'grep -qF -- "$reason" <<<"$(dump)"' ||
        fail "$name: no box with \"$reason\":"$'\n'"$(dump)"
    local text
    text=$(dump | grep -F -- "$reason" | head -n1)
    text=${text#*|}
    echo "   box: ${text%|}"
    # The opener writes when it ended; without one, the request came 10 s after the wake.
    failed_at=$(cat "$WORK/$name/failed" 2>/dev/null || echo $((MOMENT + 10)))
    sleep 2
    local button="Выключить сигнал"
    [ "$language" = en_US.UTF-8 ] && button="Stop the alarm"
    local at
    at=$(/usr/bin/python3 "$LIB/atspi_button.py" zornik "$button") || fail "$name: $at"
    [ "$(inhibitors)" -ge 1 ] || fail "$name: the idle inhibitor went before the box closed"
    # The press and release follow at once; the button acts on the release.
    local clicked=$(date +%s.%N)
    xdotool mousemove $at click 1
    wait_until 10 eval '! window_shown "^(Зорник|Zornik)\$"' || fail "$name: the box did not close"
    # Longer than the pause between two plays of the sound.
    sleep 3
    local heard
    heard=$(figures)
    [ "$heard" != silent ] || fail "$name: nothing was heard"
    local peak began ended
    read -r peak began ended <<<"$(sed 's/[a-z]*=//g' <<<"$heard")"
    echo "   logind: $(mock_logind_calls | grep '^Inhibit' | tail -n1)"
    awk -v f="$failed_at" -v b="$began" -v e="$ended" -v c="$clicked" -v p="$peak" 'BEGIN {
        printf "   sound: peak %d; failure %.2f, sound began %.2f (%+.2f s), click %.2f, sound ended %.2f (%+.2f s)\n",
            p, f % 60, b % 60, b - f, c % 60, e % 60, e - c
        exit !(b - f <= 3 && b - f > -0.5 && e - c <= 1 && e - c > -1) }' ||
        fail "$name: sound at the wrong time"
    wait_until 10 eval '[ "$(inhibitors)" -eq 0 ]' || fail "$name: the idle inhibitor stayed after the box closed"
    [ "$(screensaver_calls ' Inhibit ')" = "$((++SCREENSAVER_HELD))" ] &&
        [ "$(screensaver_calls 'UnInhibit 7')" = "$SCREENSAVER_HELD" ] ||
        fail "$name: the screen saver's calls: $(cat "$WORK/screensaver.log")"
    end_case
}

sink_volume() { pactl get-sink-volume S | sed -n 's|^Volume: [^/]*/ *\([0-9]*\)%.*|\1|p'; }
sink_mute() { pactl get-sink-mute S | sed 's/^Mute: //'; }

# A player that plays a tone of 10 s into the default output; "&& exec
# sleep 60" keeps it running past the 30 s after which it counts as handed over.
player() {
    echo "echo \"\$1\" >'$WORK/$1/opened'; pacat --raw --format=s16le --rate=$RATE --channels=1 \
        <'$WORK/tone.raw' >/dev/null 2>&1 & ${2:-exit 0}"
}

# sound_case <name> <volume at the tick> <after the tick> <opener> <volume expected after the wake-up>
sound_case() {
    local name=$1 ticked=$2 after=$3 opener=$4 expected=$5
    step "$name"
    pactl set-sink-mute S 0 && pactl set-sink-volume S "$ticked%" || fail "$name: pactl"
    AFTER_TICK="$after; SET=\"\$(sink_volume) % \$(sink_mute)\"" run_case "$name" ru_RU.UTF-8 "$opener" yes
    # Sound must have come out 30 s after the request; a box or a ring would come then.
    local until=$((MOMENT + 10 + 33))
    while [ $(date +%s) -lt $until ]; do
        window_shown '^(Зорник|Zornik)$' && fail "$name: a box: $(dump)"
        sleep 0.5
    done
    [ -s "$WORK/$name/opened" ] || fail "$name: the opener was not asked"
    local volume mute heard peak
    volume=$(sink_volume)
    mute=$(sink_mute)
    heard=$(figures)
    peak=$(sed -n 's/^peak=\([0-9]*\).*/\1/p' <<<"$heard")
    echo "   volume: ticked at $ticked %, after the tick $SET, after the wake-up $volume % $mute; recorded peak ${peak:-0} of 32767"
    grep '^zornik: ' "$PROGRAM_LOG" | sed 's/^/   log: /'
    [ "$volume" = "$expected" ] && [ "$mute" = no ] || fail "$name: the output is at $volume %, mute $mute"
    # The tone at full scale 16000: at 60 % volume it records near 3500, at 5 % near 2.
    [ "${peak:-0}" -ge 1000 ] || fail "$name: the tone was not heard: $heard"
    [ "$(inhibitors)" -ge 1 ] || fail "$name: the idle inhibitor went before the player had two minutes"
    end_case
}

SCREENSAVER_HELD=0
mark() { echo "date +%s.%N >'$WORK/$1/failed'"; }
# The ring of an opener that plays nothing comes 30 s after the request.
mark_later() { echo "date +%s.%N | awk '{ printf \"%.3f\", \$1 + 30 }' >'$WORK/$1/failed'"; }
# A tone of 10 s at half of full scale.
/usr/bin/python3 -c "
import array, math, sys
a = array.array('h', (int(16000 * math.sin(2 * math.pi * 440 * i / $RATE)) for i in range(10 * $RATE)))
sys.stdout.buffer.write(a.tobytes())" >"$WORK/tone.raw"

case $CASE in
no-player)
    failing_case no-player ru_RU.UTF-8 "$(mark no-player); exit 3" yes \
        "Плейлист не удалось запустить. Здесь нет программы, которая открывает файлы .m3u." ;;
no-player-en)
    failing_case no-player-en en_US.UTF-8 "$(mark no-player-en); exit 3" yes \
        "The playlist could not be played. No program here opens .m3u files." ;;
no-xdg-utils)
    failing_case no-xdg-utils ru_RU.UTF-8 none yes "Здесь нет программы, которая открывает файлы .m3u." ;;
no-playlist)
    failing_case no-playlist ru_RU.UTF-8 "exit 0" no \
        "Плейлист не удалось запустить. В папке «$WORK/no-playlist/Будильник» нет файла PlayList.m3u." ;;
no-playlist-en)
    failing_case no-playlist-en en_US.UTF-8 "exit 0" no \
        "The playlist could not be played. There is no file PlayList.m3u in the folder “$WORK/no-playlist-en/Будильник”." ;;
player-fails)
    failing_case player-fails ru_RU.UTF-8 "$(mark player-fails); exit 1" yes \
        "Плейлист не удалось запустить. Проигрыватель завершился с ошибкой, код 1." ;;
player-fails-en)
    failing_case player-fails-en en_US.UTF-8 "$(mark player-fails-en); exit 1" yes \
        "The playlist could not be played. The player failed with status 1." ;;
plays-nothing)
    failing_case plays-nothing ru_RU.UTF-8 "$(mark_later plays-nothing); exit 0" yes \
        "Плейлист открыт, но звука нет: за 30 секунд из динамиков не вышло ни звука. Проверьте, какая программа открывает файлы .m3u (должен быть проигрыватель, а не браузер): xdg-mime query default audio/x-mpegurl." ;;
plays-nothing-en)
    failing_case plays-nothing-en en_US.UTF-8 "$(mark_later plays-nothing-en); exit 0" yes \
        "The playlist was opened, but no sound came out" ;;
output-muted)
    sound_case output-muted 60 "pactl set-sink-mute S 1" "$(player output-muted)" 60 ;;
output-turned-down)
    sound_case output-turned-down 80 "pactl set-sink-volume S 5%" "$(player output-turned-down)" 80 ;;
output-unchanged)
    # A player that keeps running: handed over after 30 s, and heard.
    sound_case output-unchanged 60 : "$(player output-unchanged 'exec sleep 60')" 60 ;;
*) fail "no case $CASE" ;;
esac
[ "$(mock_logind_inhibitors sleep)" -eq 0 ] || fail "a sleep inhibitor was taken"
mock_logind_calls | grep '^Inhibit' | grep -v '^Inhibit "idle"' && fail "an inhibitor other than idle"
echo "PASS $CASE"
