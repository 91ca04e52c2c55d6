#!/usr/bin/env bash
# The Debian package as Debian's tools and a newcomer meet it: lintian and
# appstreamcli find nothing to report, the manual pages render without a
# warning, it installs without recommended packages and its dependencies
# hold everything the program loads and runs, it grants no capability (and
# an upgrade drops the one an older package gave), its wake service's units
# are enabled and sandboxed, its sleep hook reads only the real places and
# arms a plain user's moment handed to the installed service, and its menu entry starts the program as a plain user
# with an empty home: no error box, the window docked, the data directory
# prepared, one program per data directory. Removal leaves nothing behind.
# Usage: tests/package/deb_install_test.sh (as root, or with sudo)
src=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then exec sudo "$0" "$@"; fi
# An installation of someone's own is left alone, and so is this test.
if dpkg-query -W -f='${Status}' zornik 2>/dev/null | grep -q "install ok installed"; then
    echo "zornik is installed on this machine: the package test leaves it alone"
    exit 0
fi
. "$src/tests/e2e/lib/common.sh"
# The programs the plain user runs here: the ones in this test's directories.
user_programs() {
    local pid
    for pid in $(pgrep -u nobody -x zornik); do
        [[ $(readlink "/proc/$pid/cwd") == "$WORK"/* ]] && echo "$pid"
    done
}
cleanup() {
    local pid
    for pid in $(user_programs); do kill "$pid"; done
    apt-get purge -y -qq zornik >/dev/null 2>&1
    e2e_cleanup
}
trap cleanup EXIT

deb=$("$src/scripts/package.sh" | tail -n1)
[ -f "$deb" ] || fail "no package made"
[[ $(basename "$deb") =~ ^zornik_[0-9.]+_amd64\.deb$ ]] || fail "package named $(basename "$deb")"

step "lintian has nothing to say"
# lintian's own note on running as root is not about the package.
report=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v '^running with root privileges')
[ -z "$report" ] || fail "lintian: $report"

step "maintainer scripts that apply the tmpfiles entry and handle the units; no capability tool; Depends names what the program runs"
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '(pre|post)(inst|rm)$' | sort | tr '\n' ' ')
[ "$scripts" = "./postinst ./postrm ./prerm " ] || fail "the package's maintainer scripts: $scripts"
dpkg-deb -I "$deb" postinst | grep -v '^#' | grep -Eq 'setcap|chmod|chown' &&
    fail "postinst does more than apply the tmpfiles entry: $(dpkg-deb -I "$deb" postinst)"
depends=$(dpkg-deb -f "$deb" Depends)
for d in sound-theme-freedesktop xdg-utils libqt6widgets6 libsystemd0 libc6; do
    grep -Eq "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
grep -q libcap2-bin <<<"$depends" && fail "Depends still names libcap2-bin: $depends"

step "installs with apt-get, without recommended packages"
rm -rf /run/zornik-sleep-hook # as on a machine that never had the package
: >/run/zornik-sleep-hook     # no: as 0.2's hook left it, a plain file
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$WORK/apt.log" 2>&1 || fail "apt-get install: $(cat "$WORK/apt.log")"
installed=$(dpkg -L zornik)
# The hook's private directory is there at once, not only after a reboot.
[ "$(stat -c '%U:%G %a %F' /run/zornik-sleep-hook 2>&1)" = "root:root 700 directory" ] ||
    fail "after the install /run/zornik-sleep-hook is $(stat -c '%U:%G %a %F' /run/zornik-sleep-hook 2>&1)"

step "the files are in place, the entries and the metadata valid"
app=/usr/share/applications/org.zornik.zornik.desktop
autostart=/etc/xdg/autostart/zornik.desktop
metainfo=/usr/share/metainfo/org.zornik.zornik.metainfo.xml
for f in $app $autostart $metainfo /usr/share/icons/hicolor/scalable/apps/zornik.svg \
    /usr/share/doc/zornik/copyright /usr/share/doc/zornik/changelog.gz; do
    [ -f "$f" ] || fail "missing $f"
done
[ -x /usr/lib/systemd/system-sleep/zornik-sleep-hook ] || fail "no sleep hook"
[ -x /usr/libexec/zornik/zornik-wake-service ] || fail "no wake service"
for unit in zornik-wake.socket zornik-wake.service; do
    [ -f /usr/lib/systemd/system/$unit ] || fail "no unit $unit"
done
# Enabled as Debian's helpers enable a unit: started at boot by sockets.target.
wants=/etc/systemd/system/sockets.target.wants/zornik-wake.socket
[[ "$(readlink $wants)" == */lib/systemd/system/zornik-wake.socket ]] ||
    fail "zornik-wake.socket is not enabled: $(ls -l "$(dirname $wants)" 2>&1)"
systemd-analyze verify /usr/lib/systemd/system/zornik-wake.socket \
    /usr/lib/systemd/system/zornik-wake.service >"$WORK/verify.log" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$WORK/verify.log")"
exposure=$(systemd-analyze security --offline=true /usr/lib/systemd/system/zornik-wake.service 2>&1 |
    sed -n 's/.*Overall exposure level for zornik-wake.service: //p')
echo "   systemd-analyze security: exposure $exposure"
case $exposure in 0.* | 1.*) ;; *) fail "the service's exposure is $exposure" ;; esac
desktop-file-validate $app $autostart || fail "desktop entries do not validate"
grep -q '^Categories=Utility;Clock;$' $app || fail "categories"
grep -q '^Comment\[ru\]=' $app || fail "no Russian comment"
# After a removal the autostart entry stays, a configuration file: its
# TryExec must then name a program that is gone with the package.
tryexec=$(sed -n 's/^TryExec=//p' $autostart)
[ -n "$tryexec" ] && grep -qx "${tryexec#/}" <<<"$(sed 's|^/||' <<<"$installed")" ||
    fail "the autostart entry's TryExec '$tryexec' is not a file of the package"
appstreamcli validate --no-net --pedantic $metainfo >"$WORK/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$WORK/appstream.log")"
grep -q '<id>org.zornik.zornik</id>' $metainfo || fail "the metadata's id is not the entry's name"
grep -q '<summary xml:lang="ru">' $metainfo || fail "no Russian summary"
for page in /usr/share/man/man1/zornik.1.gz /usr/share/man/man8/zornik-sleep-hook.8.gz; do
    out=$(zcat "$page" | groff -man -ww -z 2>&1) && [ -z "$out" ] || fail "groff on $page: $out"
done

step "the shipped binaries carry Debian's full hardening and stack clash protection"
# As hardening-check (devscripts) tells them from the binary: position
# independence, read-only relocations bound at start, no executable stack,
# the stack protector's and the fortified functions' checks, the stack
# clash probes (where a frame spans a page) and the
# indirect-branch landing pads (endbr64) of -fcf-protection at every
# function. Landing pads alone protect nothing: the processor checks them
# only for a binary whose IBT/SHSTK property (readelf -n) the kernel and the
# C library switch on, and the linker gives the property only where every
# object has it, which Debian 12's start files (crt1.o, crti.o) have not.
# What the binary has is said as it is.
for bin in /usr/bin/zornik /usr/lib/systemd/system-sleep/zornik-sleep-hook \
    /usr/libexec/zornik/zornik-wake-service; do
    readelf -hW "$bin" | grep -Eq 'Type: +DYN' || fail "$bin: not position-independent"
    headers=$(readelf -lW "$bin")
    grep -q GNU_RELRO <<<"$headers" || fail "$bin: no read-only relocations"
    grep -E 'GNU_STACK' <<<"$headers" | grep -q 'RWE' && fail "$bin: executable stack"
    readelf -dW "$bin" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$bin: not bound at start"
    symbols=$(readelf --dyn-syms -W "$bin")
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$bin: no stack protector"
    grep -Eq ' __[a-z_]+_chk(@| )' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" ||
        fail "$bin: no fortified functions"
    code=$(objdump -d --no-show-raw-insn "$bin")
    # Probes go only where a frame spans a page (4 KiB and more).
    if grep -Eq 'sub +\$0x[1-9a-f][0-9a-f]{3,5},%rsp' <<<"$code"; then
        grep -Eq 'or[q]? +\$0x0,(0x[0-9a-f]+)?\(%rsp\)' <<<"$code" || fail "$bin: no stack clash probes"
    fi
    [ "$(grep -c endbr64 <<<"$code")" -gt 20 ] || fail "$bin: no endbr64 landing pads"
    feature=$(readelf -nW "$bin" | grep -Eo 'x86 feature: .*' || :)
    case $feature in
    *IBT* | *SHSTK*) cet="the CET property ($feature), enforced only where the kernel and C library switch it on" ;;
    *) cet="no CET property (the start files lack it): not enforced" ;;
    esac
    echo "   $(basename "$bin"): PIE, RELRO, BIND_NOW, NX stack, stack protector, fortify, stack clash probes, endbr64 landing pads; $cet"
done

step "no capability: none granted, and an older package's grant is dropped by the upgrade"
[ -z "$(getcap /usr/bin/zornik)" ] || fail "getcap: $(getcap /usr/bin/zornik)"
# 0.1's post-install script granted it; the new file replaces the one that held it.
setcap cap_wake_alarm+ep /usr/bin/zornik || fail "setcap"
dpkg -i "$deb" >"$WORK/dpkg.log" 2>&1 || fail "dpkg -i over the installed package: $(cat "$WORK/dpkg.log")"
[ -z "$(getcap /usr/bin/zornik)" ] || fail "the capability survived the upgrade: $(getcap /usr/bin/zornik)"

step "the installed hook arms a plain user's moment held by the installed service, and only the real clock"
# A private mount namespace puts a fake clock and a fake /run where the hook
# looks; decoys under $WORK are what the test variables would point it to.
moment=$(($(date +%s) + 3600))
decoy=$(($(date +%s) + 7200))
mkdir -p "$WORK/decoy/sys/class/rtc/rtc0/device/power" "$WORK/decoy/wake" "$WORK/decoy/state"
chmod 700 "$WORK/decoy/wake"
: >"$WORK/decoy/sys/class/rtc/rtc0/wakealarm"
echo enabled >"$WORK/decoy/sys/class/rtc/rtc0/device/power/wakeup"
echo "$decoy" >"$WORK/decoy/wake/0"
unshare -m bash -s "$moment" "$WORK/decoy" "$src/tests/support/socket_activate.py" \
    >"$WORK/hook.log" 2>&1 <<'EOF' ||
set -eu
moment=$1 decoy=$2 activate=$3
mount -t tmpfs none /sys/class
mount -t tmpfs none /run
# What systemd-tmpfiles makes at boot from the package's entry.
systemd-tmpfiles --create /usr/lib/tmpfiles.d/zornik-sleep-hook.conf
private=/run/zornik-sleep-hook
[ "$(stat -c '%U:%G %a %F' $private)" = "root:root 700 directory" ] ||
    { echo "tmpfiles made $(stat -c '%U:%G %a %F' $private 2>&1)"; exit 1; }
# A clock that may wake the machine, as the hook requires.
mkdir -p /sys/class/rtc/rtc0/device/power
: >/sys/class/rtc/rtc0/wakealarm
echo enabled >/sys/class/rtc/rtc0/device/power/wakeup
# The installed service as systemd starts it from the installed units: its
# runtime directory for a dynamic user, the socket passed as LISTEN_FDS.
unit=/usr/lib/systemd/system/zornik-wake.service
socket=$(sed -n 's/^ListenSequentialPacket=//p' /usr/lib/systemd/system/zornik-wake.socket)
service=$(sed -n 's/^ExecStart=//p' $unit)
dir=/run/$(sed -n 's/^RuntimeDirectory=//p' $unit)
install -d -m "$(sed -n 's/^RuntimeDirectoryMode=//p' $unit)" -o 61999 -g 61999 "$dir"
svc=$(/usr/bin/python3 "$activate" "$socket" "$service" --mode 0666 --user 61999)
# A plain user's program hands its moment over and stays connected.
setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '
import socket, sys, time
client = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
client.connect(sys.argv[1])
client.send(b"wake %s\n" % sys.argv[2].encode())
time.sleep(600)' "$socket" "$moment" &
program=$!
nobody=$(id -u nobody)
for i in $(seq 100); do [ "$(cat $dir/$nobody 2>/dev/null)" = "$moment" ] && break; sleep 0.1; done
[ "$(cat $dir/$nobody 2>/dev/null)" = "$moment" ] || { echo "the service holds no moment: $(ls -la $dir)"; exit 1; }
hook=/usr/lib/systemd/system-sleep/zornik-sleep-hook
check() { # <what> <expected wake alarm>
    alarm=$(cat /sys/class/rtc/rtc0/wakealarm)
    [ "$alarm" = "$2" ] || { echo "$1: wake alarm '$alarm', expected '$2'"; exit 1; }
    [ -z "$(cat "$decoy/sys/class/rtc/rtc0/wakealarm")" ] || { echo "$1: the decoy clock was armed"; exit 1; }
    [ -z "$(ls -A "$decoy/state")" ] || { echo "$1: a record in the decoy directory"; exit 1; }
}
env -i $hook pre suspend
check "without the variables" "$moment"
# The record is in the hook's own directory, the last decision in the
# service's, and nothing of the hook's elsewhere in /run.
[ "$(ls -A /run | tr '\n' ' ')" = "zornik-sleep-hook zornik-wake zornik-wake.socket " ] || { echo "in /run: $(ls -A /run)"; exit 1; }
[ "$(ls -A $private | tr '\n' ' ')" = "alarm " ] || { echo "in $private: $(ls -A $private)"; exit 1; }
[ "$(stat -c '%U %a' $dir/last-sleep)" = "root 644" ] || { echo "last-sleep: $(stat -c '%U %a' $dir/last-sleep)"; exit 1; }
grep -qx "moment=$(date -u -d "@$moment" +%Y-%m-%dT%H:%M:%SZ)" $dir/last-sleep &&
    grep -qx 'result=armed' $dir/last-sleep && grep -qx "uid=$nobody" $dir/last-sleep ||
    { echo "last-sleep: $(cat $dir/last-sleep)"; exit 1; }
# Only the service reaches it; the user is told their part through it.
if setpriv --reuid=nobody --regid=nogroup --clear-groups cat $dir/last-sleep >/dev/null 2>&1; then
    echo "a plain user can read $dir/last-sleep"; exit 1
fi
told=$(setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '
import socket, sys
client = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
client.connect(sys.argv[1])
client.send(b"last\n")
client.settimeout(5)
print(client.recv(4096).decode(), end="")' "$socket")
grep -qx 'result=armed' <<<"$told" && ! grep -q '^uid=' <<<"$told" || { echo "the service told: $told"; exit 1; }
sed 's/^/   told the user: /' <<<"$told"
env -i $hook post suspend
check "after the sleep" 0
[ ! -e $private/alarm ] || { echo "the record stayed after the sleep"; exit 1; }
# The package's hook is built without the test variables: they move nothing.
env -i ZORNIK_SYSFS_ROOT="$decoy/sys" ZORNIK_WAKE_DIR="$decoy/wake" \
    ZORNIK_STATE_DIR="$decoy/state" $hook pre hibernate
check "with the variables" "$moment"
env -i $hook post hibernate
# Another user's FUSE file system over their runtime directory, open to
# others and never answering: the hook sets the moment without waiting.
if [ -c /dev/fuse ]; then
    install -d -m 755 /run/user
    install -d -m 700 /run/user/1000
    exec 3<>/dev/fuse
    mount -i -t fuse.zornik-test -o fd=3,rootmode=40000,user_id=1000,group_id=1000,allow_other \
        zornik-test /run/user/1000
    start=$(date +%s%N)
    timeout -s KILL 30 env -i $hook pre suspend || { echo "the hook waited on the FUSE file system"; exit 1; }
    check "beside a FUSE file system that never answers" "$moment"
    echo "   beside a FUSE file system that never answers: armed in $((($(date +%s%N) - start) / 1000000)) ms"
    env -i $hook post suspend
else
    echo "   skipped beside a FUSE file system: no /dev/fuse on this machine"
fi
# The program ends: its moment goes, and the next sleep arms nothing.
kill $program
for i in $(seq 100); do [ ! -e $dir/$nobody ] && break; sleep 0.1; done
[ ! -e $dir/$nobody ] || { echo "the moment outlived the program"; exit 1; }
env -i $hook pre suspend
check "after the program ended" 0
kill "$svc"
EOF
    fail "the sleep hook: $(cat "$WORK/hook.log")"
grep '^   ' "$WORK/hook.log"

step "the menu entry's first start, as a plain user with an empty home, on a private display"
start_xvfb
H=$SCREEN_H
chmod 711 "$WORK"
install -d -o nobody -g nogroup -m 700 "$WORK/home" "$WORK/runtime"
lang=C.UTF-8
locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8' && lang=ru_RU.UTF-8
exec_line=$(sed -n 's/^Exec=//p' $app)
# as_user <command...>: the plain user's desktop session, with no buses to
# reach this machine's power management.
as_user() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$WORK/home" LANG=$lang DISPLAY="$DISPLAY" \
        XDG_RUNTIME_DIR="$WORK/runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-session-bus" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus" "$@"
}
one_program() { [ "$(user_programs | wc -l)" = 1 ]; }
# launch <log> <command...>: starts the launcher in the background and waits
# for its program (PROGRAM_PID) and the program's window.
launch() {
    PROGRAM_LOG=$1
    shift
    as_user "$@" >"$PROGRAM_LOG" 2>&1 &
    LAUNCHER_PID=$!
    E2E_PIDS+=("$LAUNCHER_PID")
    wait_until 30 one_program || fail "$*: no program started"
    PROGRAM_PID=$(user_programs)
    wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "$*: no window appeared"
}
# The program ends on SIGTERM, and the launcher with its status.
stop_program() {
    kill -TERM "$PROGRAM_PID"
    wait "$LAUNCHER_PID"
    local rc=$?
    [ $rc = 0 ] || fail "the launcher ended with status $rc"
}
data=$WORK/home/.local/share/zornik
launch "$WORK/first.log" $exec_line
[ -z "$(find_window '^(Зорник|Zornik)$')" ] || fail "an error box at the first start"
win=$(find_window '^(Зорник|Zornik) - 2008$')
expect_geometry "$win" "0 $((H - 48)) 18 18" "docked at the first start"
echo "   first start: window $win at $(geometry "$win") (left top width height), screen height $H"
class=$(xprop -id "$win" WM_CLASS | sed 's/.*", "\(.*\)"$/\1/')
grep -qx "StartupWMClass=$class" $app || fail "the window's class '$class' is not the menu entry's"

step "the data directory holds the times of day and a playlist that rings"
[ "$(readlink "/proc/$PROGRAM_PID/cwd")" = "$data" ] ||
    fail "program in '$(readlink "/proc/$PROGRAM_PID/cwd")', not $data"
cmp -s "$data/Times.dyx" <(printf '07:45:00\r\n08:55:00\r\n') || fail "Times.dyx: $(od -An -c "$data/Times.dyx")"
sounds=$(grep -v '^#' "$data/PlayList.m3u")
[ -n "$sounds" ] || fail "an empty playlist: $(cat "$data/PlayList.m3u")"
while read -r sound; do
    [ -f "$sound" ] || fail "the playlist names $sound, which is not there"
done <<<"$sounds"
[ "$(stat -c %U "$data/Times.dyx" "$data/PlayList.m3u" | sort -u)" = nobody ] || fail "files not the user's"
echo "   prepared: $(cd "$data" && ls -A | tr '\n' ' ')"
echo "   Times.dyx: $(od -An -c "$data/Times.dyx" | tr -s ' \n' ' ')"
echo "   PlayList.m3u: $(cat "$data/PlayList.m3u")"
[ "$(cd "$data" && ls -A | sort | tr '\n' ' ')" = "PlayList.m3u Times.dyx " ] ||
    fail "left over in the data directory: $(ls -A "$data")"
# Closed to others, and the lock in the session's private directory.
[ "$(stat -c %a "$data")" = 700 ] || fail "the data directory is $(stat -c %a "$data")"
ls "$WORK/runtime"/zornik-desktop-*.lock >/dev/null || fail "no lock in XDG_RUNTIME_DIR: $(ls -A "$WORK/runtime")"

step "the dependencies hold everything the program loads and runs"
# What apt installs for Depends alone (recommended packages left out), and
# the essential packages that every system has.
closure=$( (
    dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" {print $1}'
    echo zornik
) | xargs apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances 2>/dev/null | grep -v '^[ <]' | sort -u)
# The files mapped into the program (libraries, plugins, fonts), the
# player's opener and the playlist's sound; each must come with a package
# of that set. Files of no package (caches) do not count, nor message
# catalogues: without them messages are untranslated.
used=$( (
    awk '$6 ~ /^\// && $6 !~ /^\/usr\/share\/locale\// {print $6}' "/proc/$PROGRAM_PID/maps"
    command -v xdg-open
    echo "$sounds"
) | sort -u)
# Qt's X11 plugin opens libXcursor (and with it libXrender) for themed
# cursors when it is there, and draws the X server's own cursors when not.
optional="libxcursor1 libxrender1"
# dpkg knows the libraries of merged /usr by their old names, under /lib.
while read -r owners file; do
    for p in ${owners//,/ }; do
        p=${p%%:*}
        grep -qx "$p" <<<"$closure" || [[ " $optional " == *" $p "* ]] ||
            fail "$file comes with $p, which Depends does not bring in"
    done
done < <( (
    dpkg -S $used
    dpkg -S ${used//\/usr\///}
) 2>/dev/null | grep -v '^diversion by' | sed 's/, /,/g; s/: / /')

step "a second start ends at once and leaves the one program; the lock is not handed down"
as_user timeout 30 $exec_line >"$WORK/second.log" 2>&1 ||
    fail "a second start failed or stayed: $(cat "$WORK/second.log")"
one_program || fail "two programs: $(user_programs | tr '\n' ' ')"
[ "$(user_programs)" = "$PROGRAM_PID" ] || fail "the first program ended"
# The player the program starts inherits its files: the lock must not be one.
ls -l "/proc/$PROGRAM_PID/fd" | grep -q '\.lock$' && fail "the program holds the lock itself"

step "a later start keeps the user's own files"
stop_program
printf '6:30:00\r\n22:00:00\r\n' >"$data/Times.dyx"
echo /usr/share/sounds/freedesktop/stereo/bell.oga >"$data/PlayList.m3u"
chown nobody:nogroup "$data/Times.dyx" "$data/PlayList.m3u"
cp -p "$data/Times.dyx" "$data/PlayList.m3u" "$WORK/"
launch "$WORK/later.log" $exec_line
cmp -s "$data/PlayList.m3u" "$WORK/PlayList.m3u" && cmp -s "$data/Times.dyx" "$WORK/Times.dyx" ||
    fail "the launcher changed the user's files"
stop_program

step "a data directory where no lock file can be made still starts the program"
# Without a runtime directory, the lock would be in the data directory.
chmod 555 "$data"
launch "$WORK/read-only.log" env -u XDG_RUNTIME_DIR $exec_line
stop_program
chmod 700 "$data"

step "the launcher follows XDG_DATA_HOME when it is absolute"
install -d -o nobody -g nogroup "$WORK/data"
for case in "$WORK/data:$WORK/data/zornik" "relative/data:$data"; do
    launch "$WORK/xdg.log" env XDG_DATA_HOME="${case%%:*}" /usr/libexec/zornik/zornik-desktop
    [ "$(readlink "/proc/$PROGRAM_PID/cwd")" = "${case#*:}" ] ||
        fail "XDG_DATA_HOME=${case%%:*}: program in '$(readlink "/proc/$PROGRAM_PID/cwd")'"
    stop_program
done

step "removal leaves the autostart entry inert; purge leaves nothing behind"
apt-get remove -y -qq zornik >"$WORK/apt.log" 2>&1 || fail "apt-get remove: $(cat "$WORK/apt.log")"
[ -f $autostart ] || fail "the autostart entry went with remove (it is a configuration file)"
[ ! -e "$tryexec" ] || fail "after removal, the autostart entry would still start $tryexec"
[ ! -e /etc/systemd/system/sockets.target.wants/zornik-wake.socket ] ||
    fail "after removal zornik-wake.socket is still enabled"
apt-get purge -y -qq zornik >"$WORK/apt.log" 2>&1 || fail "apt-get purge: $(cat "$WORK/apt.log")"
while read -r f; do
    # Directories that others share stay; the package's own go.
    [ -d "$f" ] && [[ "$f" != */zornik ]] && continue
    [ ! -e "$f" ] || fail "left after purge: $f"
done <<<"$installed"
for f in /etc/systemd/system/zornik-wake.socket /etc/systemd/system/sockets.target.wants/zornik-wake.socket; do
    [ ! -e "$f" ] && [ ! -L "$f" ] || fail "left after purge: $f"
done
echo "package test passed"
