#!/usr/bin/env bash
# The Debian package on this machine: it installs with apt-get, grants the
# program the wake-alarm capability, puts the sleep hook, the menu and
# autostart entries and the icon in place, its launcher starts the program in
# the user's data directory, and it goes again on removal.
# Usage: tests/package/deb_install_test.sh (as root, or with sudo)
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
# An installation of someone's own is left alone, and so is this test.
if dpkg-query -W -f='${Status}' zornik 2>/dev/null | grep -q "install ok installed"; then
    echo "zornik is installed on this machine: the package test leaves it alone"
    exit 0
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zornik-deb.XXXXXX")
PID=""
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null
    $sudo apt-get purge -y -qq zornik >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "-- $*"; }

deb=$("$src/scripts/package.sh" | tail -n1)
[ -f "$deb" ] || fail "no package made"
[[ $(basename "$deb") =~ ^zornik_[0-9.]+_amd64\.deb$ ]] || fail "package named $(basename "$deb")"

step "depends on what the program links and on setcap's package"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libcap2-bin libqt6widgets6 libsystemd0 libc6; do
    grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done

step "installs with apt-get"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >"$WORK/apt.log" 2>&1 ||
    fail "apt-get install: $(cat "$WORK/apt.log")"

step "the program may arm the wake alarm; the files are in place"
getcap /usr/bin/zornik | grep -q cap_wake_alarm || fail "getcap: $(getcap /usr/bin/zornik)"
[ -x /usr/lib/systemd/system-sleep/zornik-sleep-hook ] || fail "no sleep hook"
for f in /usr/share/applications/zornik.desktop /etc/xdg/autostart/zornik.desktop \
    /usr/share/icons/hicolor/scalable/apps/zornik.svg /usr/libexec/zornik/zornik-desktop; do
    [ -f "$f" ] || fail "missing $f"
done
desktop-file-validate /usr/share/applications/zornik.desktop /etc/xdg/autostart/zornik.desktop ||
    fail "desktop entries do not validate"
grep -q '^Categories=Utility;Clock;$' /usr/share/applications/zornik.desktop || fail "categories"
grep -q '^Comment\[ru\]=' /usr/share/applications/zornik.desktop || fail "no Russian comment"

step "the installed hook arms a fake clock from a published moment"
moment=$(($(date +%s) + 3600))
mkdir -p "$WORK/sys/class/rtc/rtc0" "$WORK/run/user/0/zornik"
: >"$WORK/sys/class/rtc/rtc0/wakealarm"
echo "$moment" >"$WORK/run/user/0/zornik/wake"
env -i ZORNIK_SYSFS_ROOT="$WORK/sys" ZORNIK_RUNTIME_ROOT="$WORK/run/user" \
    ZORNIK_STATE_DIR="$WORK/run" /usr/lib/systemd/system-sleep/zornik-sleep-hook pre suspend \
    2>"$WORK/hook.log" || fail "the hook failed"
[ "$(cat "$WORK/sys/class/rtc/rtc0/wakealarm")" = "$moment" ] ||
    fail "wake alarm '$(cat "$WORK/sys/class/rtc/rtc0/wakealarm")': $(cat "$WORK/hook.log")"

step "the launcher starts the program in the user's data directory, made on first start"
launch() { # <expected directory> [VAR=value...]
    local expected=$1
    shift
    env -i PATH=/usr/bin:/bin HOME="$WORK/home" QT_QPA_PLATFORM=offscreen "$@" \
        /usr/libexec/zornik/zornik-desktop >"$WORK/launch.log" 2>&1 &
    PID=$!
    local i
    for i in $(seq 1 300); do
        [ "$(readlink "/proc/$PID/cwd" 2>/dev/null)" = "$expected" ] &&
            [ "$(readlink "/proc/$PID/exe")" = /usr/bin/zornik ] && break
        sleep 0.1
    done
    [ "$(readlink "/proc/$PID/cwd")" = "$expected" ] ||
        fail "program in '$(readlink "/proc/$PID/cwd")', not $expected: $(cat "$WORK/launch.log")"
    kill "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    PID=""
}
mkdir -p "$WORK/home"
launch "$WORK/home/.local/share/zornik"
launch "$WORK/data/zornik" XDG_DATA_HOME="$WORK/data"
launch "$WORK/home/.local/share/zornik" XDG_DATA_HOME=relative/data

step "removal takes it all away"
$sudo apt-get purge -y -qq zornik >"$WORK/apt.log" 2>&1 || fail "apt-get purge: $(cat "$WORK/apt.log")"
for f in /usr/bin/zornik /usr/lib/systemd/system-sleep/zornik-sleep-hook \
    /usr/share/applications/zornik.desktop /etc/xdg/autostart/zornik.desktop; do
    [ ! -e "$f" ] || fail "left after removal: $f"
done
echo "package test passed"
