#!/bin/bash
# The guest's first process: runs the wake-up scenarios inside the virtual
# machine and reports over the serial console, one "ZK" line per fact:
#   ZK begin <scenario>                 a scenario starts
#   ZK sleep <seconds>                  suspending now; wake me by then at the latest
#   ZK resumed                          back from the sleep
#   ZK figures <scenario> moment=<s> suspended=<s> resumed=<s> playlist=<s|none>
#   ZK fail <scenario> <why>            a step before or after the sleep failed
#   ZK note <text>                      what the program or the hook said
#   ZK end
# Times are the guest's UTC seconds. Everything the guest needs is in RAM:
# nothing is read from the host once the guest has resumed.

/usr/bin/busybox mkdir -p /usr/local/bin
/usr/bin/busybox --install -s /usr/local/bin
export PATH=/opt/vm/bin:/usr/bin:/usr/sbin:/usr/local/bin
export LANG=C.UTF-8 HOME=/root
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs -o mode=1777 tmp /tmp
mount -t tmpfs -o mode=1777 shm /dev/shm
mount -t tmpfs -o mode=755 run /run
# What systemd-tmpfiles makes at boot from the package's entries: the sleep
# hook's private directory.
awk '$1 == "d" {print $3, $2}' /usr/lib/tmpfiles.d/zornik-sleep-hook.conf |
    while read -r mode path; do mkdir -p -m "$mode" "$path"; done
# The package's wake service as systemd starts it from its units: listening
# on the socket, in its runtime directory, as a dynamic system user.
unit=/usr/lib/systemd/system/zornik-wake.service
WAKE_SOCKET=$(sed -n 's/^ListenSequentialPacket=//p' /usr/lib/systemd/system/zornik-wake.socket)
WAKE_DIR=/run/$(sed -n 's/^RuntimeDirectory=//p' $unit)
mkdir -p -m "$(sed -n 's/^RuntimeDirectoryMode=//p' $unit)" "$WAKE_DIR"
chown 61184:61184 "$WAKE_DIR"
/opt/build/vm_socket_activate listen "$WAKE_SOCKET" \
    "$(sed -n 's/^SocketMode=//p' /usr/lib/systemd/system/zornik-wake.socket)" 61184 \
    "$(sed -n 's/^ExecStart=//p' $unit)" &
exec </dev/console >/dev/console 2>&1
syslogd -n -O /tmp/syslog &

report() { echo "ZK $*"; }
fail() {
    report fail "$SCENARIO" "$*"
    [ -n "${PROGRAM_LOG:-}" ] && [ -s "$PROGRAM_LOG" ] && sed 's/^/ZK note program: /' "$PROGRAM_LOG"
    return 1
}
now() { date +%s; }

# wait_until <seconds> <command...>
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}

# A recording opener: the playlist request arrives here, with its moment.
mkdir -p /opt/vm/bin
cat >/opt/vm/bin/xdg-open <<'EOF'
#!/bin/bash
echo "$EPOCHREALTIME $*" >>/tmp/opened
EOF
chmod 755 /opt/vm/bin/xdg-open

Xvfb :0 -screen 0 1024x768x24 -nolisten tcp -noreset -ac -extension GLX >/tmp/xvfb.log 2>&1 &
export DISPLAY=:0
H=768
xdpy_up() { xdotool getmouselocation >/dev/null 2>&1; }

# start_program <user> <dir> <program>: the program in <dir> under the
# guest's display, with no D-Bus at all (no power call can be made but the
# test's own).
start_program() {
    local user=$1 dir=$2 program=$3 uid
    uid=$(id -u "$user")
    mkdir -p "/run/user/$uid"
    chown "$user:$user" "/run/user/$uid"
    chmod 700 "/run/user/$uid"
    PROGRAM_LOG=$dir/program.log
    : >"$PROGRAM_LOG"
    chown "$user:$user" "$PROGRAM_LOG"
    (cd "$dir" && exec setpriv --reuid="$uid" --regid="$uid" --clear-groups \
        env -i PATH="$PATH" LANG=C.UTF-8 HOME="$dir" DISPLAY=:0 XDG_RUNTIME_DIR="/run/user/$uid" \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
        QT_QPA_PLATFORM=xcb "$program" >"$PROGRAM_LOG" 2>&1) &
    PROGRAM_PID=$!
}

stop_program() {
    kill -TERM "$PROGRAM_PID" 2>/dev/null
    wait_until 30 eval '! kill -0 $PROGRAM_PID 2>/dev/null'
    wait "$PROGRAM_PID" 2>/dev/null
}

main_window() { xdotool search --onlyvisible --pid "$PROGRAM_PID" --name '2008$' 2>/dev/null | head -n1; }
window_shown() { [ -n "$(main_window)" ]; }
geometry_is() { xdotool getwindowgeometry "$(main_window)" 2>/dev/null | grep -q "Geometry: $1"; }

# The user's gestures: a click expands the window, a click on CheckBox1
# arms the wake-up.
tick_wake_switch() {
    wait_until 120 window_shown || { fail "no window appeared"; return 1; }
    xdotool mousemove 9 $((H - 39)) click 1
    wait_until 60 geometry_is 214x40 || { fail "the window did not expand"; return 1; }
    sleep 0.8 # no double click with the next press
    xdotool mousemove 47 $((H - 70 + 9)) click 1
}

# The remaining seconds of the program's timers that run longer than a few seconds.
armed_timers() {
    local fd
    for fd in /proc/"$PROGRAM_PID"/fd/*; do
        [ "$(readlink "$fd")" = "anon_inode:[timerfd]" ] || continue
        sed -n 's/^it_value: (\([0-9]*\),.*/\1/p' "/proc/$PROGRAM_PID/fdinfo/${fd##*/}"
    done | awk '$1 > 5'
}

# One whole-minute moment at least a minute ahead, as "H:MM:SS" local time.
next_whole_minute() { echo $((($(now) + 60 + 59) / 60 * 60)); }
local_time() { date -d "@$1" +%H:%M:%S; }

# suspend_to_ram <watchdog seconds>: sets SUSPENDED and RESUMED.
suspend_to_ram() {
    report sleep "$1"
    sleep 0.5 # the console line leaves before the machine sleeps
    local offset
    offset=$(rtc_offset)
    SUSPENDED=$EPOCHREALTIME
    echo mem >/sys/power/state
    local rc=$?
    RESUMED=$EPOCHREALTIME
    report resumed
    report note "the RTC ran $offset s from the system clock before the sleep, $(rtc_offset) s after it"
    [ $rc -eq 0 ] || fail "echo mem > /sys/power/state failed"
    return 0
}

# playlist_time <dir>: when the opener was first asked for <dir>/PlayList.m3u, or "none".
playlist_time() {
    local at
    at=$(awk -v want="$1/PlayList.m3u" '$2 == want && NF == 2 {print $1; exit}' /tmp/opened 2>/dev/null)
    echo "${at:-none}"
}

# Negative control: the program runs with its wake switch clear and a wake
# time inside the sleep; only the RTC alarm set here, later, may end it.
scenario_switch_clear() {
    SCENARIO=3
    report begin 3
    local dir=/home/clear
    mkdir -p "$dir"
    local wake=$(($(now) + 30))
    printf '%s\r\n23:30:00\r\n' "$(local_time "$wake")" >"$dir/Times.dyx"
    printf '#EXTM3U\n' >"$dir/PlayList.m3u"
    rm -f /tmp/opened
    start_program root "$dir" /opt/build/zornik
    wait_until 120 window_shown || { fail "no window appeared"; return 1; }
    local bound=$(($(now) + 40))
    [ $bound -ge $((wake + 20)) ] || bound=$((wake + 20))
    echo 0 >/sys/class/rtc/rtc0/wakealarm
    # The RTC wakes at its own reading of the bound.
    echo $((bound + $(rtc_offset))) >/sys/class/rtc/rtc0/wakealarm || { fail "cannot set the RTC alarm"; return 1; }
    suspend_to_ram $((bound - $(now) + 60))
    report figures 3 moment="$bound" suspended="$SUSPENDED" resumed="$RESUMED" playlist="$(playlist_time "$dir")"
    stop_program
}

# The built program as root may use the alarm clock: its own timer wakes the
# guest, with no hook taking part.
scenario_program_wakes() {
    SCENARIO=1
    report begin 1
    local dir=/home/root-wake
    mkdir -p "$dir"
    local moment
    moment=$(next_whole_minute)
    printf '%s\r\n23:30:00\r\n' "$(local_time "$moment")" >"$dir/Times.dyx"
    printf '#EXTM3U\n' >"$dir/PlayList.m3u"
    rm -f /tmp/opened
    start_program root "$dir" /opt/build/zornik
    tick_wake_switch || return 1
    wait_until 60 eval '[ -n "$(armed_timers)" ]' ||
        { fail "the program armed no timer for the wake moment"; return 1; }
    suspend_to_ram $((moment - $(now) + 60))
    wait_until $((moment + 60 - $(now))) test -s /tmp/opened
    report figures 1 moment="$moment" suspended="$SUSPENDED" resumed="$RESUMED" playlist="$(playlist_time "$dir")"
    stop_program
}

# The installed sleep hook, run as systemd runs it: as root, clean environment.
sleep_hook() { env -i /usr/lib/systemd/system-sleep/zornik-sleep-hook "$@"; }
wake_alarm() { cat /sys/class/rtc/rtc0/wakealarm; }
# The RTC's reading less the system clock's. Under a loaded emulation the
# guest's clock may lag its RTC by seconds, and the RTC takes its alarm in
# its own reading.
rtc_offset() {
    local system reading
    system=$(now)
    reading=$(cat /sys/class/rtc/rtc0/since_epoch)
    echo $((reading - system))
}
# hook_measured <arguments>: runs the hook, with the RTC's offset and the
# system clock taken just before and just after it (OFFSET_LO, OFFSET_HI,
# HOOK_BEGAN, HOOK_ENDED).
hook_measured() {
    local before after
    HOOK_BEGAN=$(now)
    before=$(rtc_offset)
    sleep_hook "$@"
    after=$(rtc_offset)
    HOOK_ENDED=$(now)
    OFFSET_LO=$((before < after ? before : after))
    OFFSET_HI=$((before > after ? before : after))
}
# alarm_within <alarm> <system moment> <from> <to>: the alarm, taken back to
# the system clock with the offset the hook saw, falls from <from> to <to>
# seconds after the moment. The hook's two whole-second readings may differ
# by a tick, and it takes an offset within two ticks for none.
alarm_within() {
    local alarm=$1 moment=$2 from=$3 to=$4
    local lo=$((OFFSET_LO - 1)) hi=$((OFFSET_HI + 1))
    if [ $lo -le 2 ] && [ $hi -ge -2 ]; then
        [ $lo -le 0 ] || lo=0
        [ $hi -ge 0 ] || hi=0
    fi
    [ -n "$alarm" ] && [ $((alarm - moment)) -ge $((from + lo)) ] && [ $((alarm - moment)) -le $((to + hi)) ]
}
alarm_at() { alarm_within "$(wake_alarm)" "$1" 0 0; }
# offsets: the RTC offset the hook saw, for the failure texts.
offsets() { echo "the RTC ${OFFSET_LO}..${OFFSET_HI} s from the system clock"; }

# The package's program, as a plain user, cannot use the alarm clock; the
# moment it publishes reaches the RTC through the package's sleep hook. The
# sleep begins half a minute before the moment, as "sleep now, wake me in a
# minute" does: long enough to go down into standby, so the machine must
# wake at the moment itself.
scenario_hook_wakes() {
    SCENARIO=2
    report begin 2
    local dir=/home/sleeper
    mkdir -p "$dir"
    local moment=$(($(now) + 120))
    printf '%s\r\n23:30:00\r\n' "$(local_time "$moment")" >"$dir/Times.dyx"
    printf '#EXTM3U\n' >"$dir/PlayList.m3u"
    chown -R sleeper:sleeper "$dir"
    rm -f /tmp/opened
    start_program sleeper "$dir" /usr/bin/zornik
    tick_wake_switch || return 1
    local published=$WAKE_DIR/1000
    wait_until 60 eval '[ "$(cat $published 2>/dev/null)" = "$moment" ]' ||
        { fail "$published holds '$(cat $published 2>&1)', not the wake moment $moment"; return 1; }
    # With the hook seeing the moment, the program knows the machine will wake:
    # no warning box (the pointer leaves the switch, so that no tooltip shows;
    # --all: a window of the program and so named, not either).
    xdotool mousemove 600 300
    sleep 3
    local box
    for box in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^(Зорник|Zornik)$' 2>/dev/null); do
        fail "a warning box says the machine will not wake: $(xdotool getwindowgeometry "$box" | tr '\n' ' ')"
    done
    [ "$(now)" -le $((moment - 30)) ] || { fail "the program took too long to start"; return 1; }
    wait_until 120 eval '[ "$(now)" -ge $((moment - 30)) ]'

    # A hibernated guest cannot be woken inside QEMU: the RTC's alarm is
    # checked instead. Writing the image takes longer than a suspend: the
    # alarm is the moment, or the end of that time if it comes later.
    hook_measured pre hibernate
    local alarm
    alarm=$(wake_alarm)
    alarm_within "$alarm" "$moment" 0 300 ||
        { fail "before a hibernation the RTC's wake alarm is '$alarm', not from $moment on ($(offsets))"; return 1; }
    report note "before a hibernation $((moment - $(now))) s ahead of the moment: alarm at $((alarm - moment)) s after it, $(offsets)"
    sleep_hook post hibernate
    [ -z "$(wake_alarm)" ] || { fail "after a hibernation the wake alarm '$(wake_alarm)' stayed"; return 1; }

    hook_measured pre suspend
    alarm_at "$moment" ||
        { fail "before a suspend the RTC's wake alarm is '$(wake_alarm)', not $moment ($(offsets))"; return 1; }
    suspend_to_ram $((moment - $(now) + 60))
    sleep_hook post suspend
    [ -z "$(wake_alarm)" ] || fail "after the suspend the wake alarm '$(wake_alarm)' stayed"
    wait_until $((moment + 60 - $(now))) test -s /tmp/opened
    report figures 2 moment="$moment" suspended="$SUSPENDED" resumed="$RESUMED" playlist="$(playlist_time "$dir")"
    stop_program
    wait_until 10 eval '[ ! -e "$published" ]' || fail "the service kept $published after the program"

    # This guest's clock, like many PCs', takes no alarm more than a day
    # ahead: a moment two days ahead gets the latest one it takes.
    local far=$(($(now) + 2 * 86400))
    setpriv --reuid=1000 --regid=1000 --clear-groups \
        /opt/build/vm_socket_activate hand "$WAKE_SOCKET" "$far" &
    local hand=$!
    wait_until 10 eval '[ "$(cat $published 2>/dev/null)" = "$far" ]' || fail "the service holds no moment $far"
    # The latest: a day after the RTC's reading at the hook, less the 5 s
    # the hook allows a suspend.
    hook_measured pre suspend
    alarm=$(wake_alarm)
    alarm_within "$alarm" "$HOOK_BEGAN" $((86400 - 5)) $((86400 - 5 + HOOK_ENDED - HOOK_BEGAN)) ||
        fail "for a moment two days ahead the RTC's wake alarm is '$alarm', the hook ran from $HOOK_BEGAN to $HOOK_ENDED ($(offsets))"
    sleep_hook post suspend
    kill "$hand"
    wait "$hand" 2>/dev/null
    grep zornik-sleep-hook /tmp/syslog | sed 's/^.*zornik-sleep-hook/ZK note hook/'
}

# The guest's system bus with the logind stand-in, which suspends the guest
# as logind and systemd-sleep would, running the sleep hooks around it.
start_bus() {
    [ -S /run/dbus/system_bus_socket ] && return 0
    mkdir -p /run/dbus
    dbus-daemon --config-file=/etc/dbus-1/guest-system.conf --fork --nopidfile ||
        { fail "the system bus did not start"; return 1; }
    /opt/build/vm_logind >/tmp/vm_logind.log 2>&1 &
    wait_until 30 grep -q ready /tmp/vm_logind.log ||
        { fail "the logind stand-in did not start: $(cat /tmp/vm_logind.log)"; return 1; }
}

# zornik_as_sleeper <LANG> <argument...>: the package's program as the plain
# user, from a script (its output is a file), on the guest's system bus.
zornik_as_sleeper() {
    local lang=$1
    shift
    mkdir -p /run/user/1000 && chown sleeper:sleeper /run/user/1000 && chmod 700 /run/user/1000
    (cd /home/sleeper && setpriv --reuid=1000 --regid=1000 --clear-groups \
        env -i PATH="$PATH" LANG="$lang" HOME=/home/sleeper XDG_RUNTIME_DIR=/run/user/1000 \
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket /usr/bin/zornik "$@")
}

# wake_command <LANG> <status wanted> <text wanted or ""> <argument...>: runs
# it, shows what it said and checks its status and text.
wake_command() {
    local lang=$1 want=$2 text=$3 rc
    shift 3
    zornik_as_sleeper "$lang" "$@" >/tmp/command.out 2>&1
    rc=$?
    report note "zornik $* (LANG=$lang) -> exit $rc:"
    sed 's/^/ZK note | /' /tmp/command.out
    [ "$rc" -eq "$want" ] || fail "zornik $* (LANG=$lang) exited $rc, not $want"
    [ -z "$text" ] || grep -q "$text" /tmp/command.out || fail "zornik $* (LANG=$lang) did not say '$text'"
}

# With the package's hook: the check says the machine can be woken, and the
# test wake is woken by its alarm, while a running program's wake switch,
# armed for later, keeps its moment for the next sleep. No hibernation test
# wake: QEMU turns a guest's hibernation into a power-off, so the logind
# stand-in says the guest cannot hibernate and the test wake says it tested
# sleep. A sleep request that returns with nothing slept is no test.
scenario_test_wake_hook() {
    SCENARIO=4
    report begin 4
    start_bus || return 1
    local dir=/home/sleeper
    mkdir -p "$dir"
    local later=$(($(now) + 900))
    printf '%s\r\n23:30:00\r\n' "$(local_time "$later")" >"$dir/Times.dyx"
    printf '#EXTM3U\n' >"$dir/PlayList.m3u"
    chown -R sleeper:sleeper "$dir"
    start_program sleeper "$dir" /usr/bin/zornik
    tick_wake_switch || return 1
    local published=$WAKE_DIR/1000
    wait_until 60 eval '[ "$(cat $published 2>/dev/null)" = "$later" ]' ||
        { fail "the running program did not publish $later"; return 1; }
    local lang
    for lang in C.UTF-8 ru_RU.UTF-8; do
        wake_command "$lang" 0 "" --check-wake
    done
    for lang in C.UTF-8 ru_RU.UTF-8; do
        report sleep 100
        local text=""
        [ "$lang" = C.UTF-8 ] && text="(tested: sleep). The computer woke by its alarm at"
        wake_command "$lang" 0 "$text" --test-wake 40
        report resumed
        wait_until 10 eval '[ "$(cat $published 2>/dev/null)" = "$later" ]' ||
            fail "after the test wake $published holds '$(cat $published 2>&1)', not the running program's $later"
    done
    touch /run/vm_logind.no-sleep
    wake_command C.UTF-8 2 "The computer did not sleep" --test-wake 30
    rm -f /run/vm_logind.no-sleep
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the running program ended"
    hook_measured pre suspend
    alarm_at "$later" ||
        fail "at the next sleep the RTC's alarm is '$(wake_alarm)', not the running program's $later ($(offsets))"
    sleep_hook post suspend
    stop_program
    grep zornik-sleep-hook /tmp/syslog | tail -n 12 | sed 's/^.*zornik-sleep-hook/ZK note hook/'
}

# Without the hook nothing sets the clock for a plain user: the check says
# so, and the test wake is ended from outside 40 s after its moment.
scenario_test_wake_no_hook() {
    SCENARIO=5
    report begin 5
    start_bus || return 1
    mkdir -p /home/sleeper && chown sleeper:sleeper /home/sleeper
    local hook=/usr/lib/systemd/system-sleep/zornik-sleep-hook
    mv "$hook" /tmp/hook.aside
    local lang
    for lang in C.UTF-8 ru_RU.UTF-8; do
        wake_command "$lang" 1 "" --check-wake
    done
    for lang in C.UTF-8 ru_RU.UTF-8; do
        report sleep 80
        local text=""
        [ "$lang" = C.UTF-8 ] && text="did not wake by the alarm"
        wake_command "$lang" 1 "$text" --test-wake 40
        report resumed
    done
    mv /tmp/hook.aside "$hook"
}

wait_until 60 xdpy_up || { SCENARIO=0 fail "Xvfb did not start: $(cat /tmp/xvfb.log)"; }
report note "guest up: $(uname -r), $(date '+%F %T %Z')"
# A kernel parameter ZK_SCENARIOS=a,b picks scenarios when debugging.
for scenario in $(echo "${ZK_SCENARIOS:-switch_clear,program_wakes}" | tr , " "); do
    "scenario_$scenario"
done
report end
sync
poweroff -f
