#!/usr/bin/env bash
# The Windows installer and the portable zip as a new user meets them, under
# Wine in one fresh prefix on a private 1024x768 X display:
#  - a silent install (no elevation asked): the program, the Start menu entry
#    and the start at log-on with the data folder as working directory, the
#    data folder with the times and a playlist naming a sound that Windows
#    has, the uninstall entry's values;
#  - the program started from the Start menu entry's target and working
#    directory: docked, no error box; a second start ends with 0 and leaves
#    one program;
#  - an upgrade while it runs: the program ended, replaced and started again,
#    the start at log-on kept;
#  - an interactive upgrade while it runs: before ending the program it says
#    so (and that a ticked alarm must be ticked again); its Finish page says
#    where the window is;
#  - a silent reinstall on Windows 7 with /AUTOSTART=0: a changed Times.dyx
#    kept, a missing playlist made anew with Windows 7's sound, the start at
#    log-on gone, and an upgrade that keeps it off;
#  - the silent uninstall while the program runs: no program file, shortcut,
#    log-on start or uninstall entry left, the user's Times.dyx left;
#  - an install with /D= naming a folder that holds others' files (their
#    README.txt and LICENSE.txt among them): the program goes to a Zornik
#    folder of its own inside it, and neither the install nor the uninstall
#    touches their files;
#  - an upgrade over an earlier version's shortcut names ("Зорник.lnk"):
#    replaced by "Зорник (Zornik).lnk", the start at log-on kept; then an
#    interactive uninstall while the program runs, which says so first;
#  - the portable zip unzipped into an empty folder and started there.
# It prints what it found (files, shortcuts, registry values, the window's
# geometry) and each step's time.
# Usage: installer_test.sh SETUP.exe PORTABLE.zip NEWER-SETUP.exe
set -euo pipefail
if [ -z "${ZORNIK_INSTALLER_TEST_DISPLAY:-}" ]; then
    ZORNIK_INSTALLER_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
setup=$(realpath "$1")
zip=$(realpath "$2")
newer=$(realpath "$3")
src=$(cd "$(dirname "$0")/../.." && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d /tmp/zornik-installer-test.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A user whose profile path is not ASCII, under a locale whose time format
# the times file does not use.
export USER=Иван LOGNAME=Иван LC_ALL=zh_CN.UTF-8
cleanup() {
    "$wineserver" -k 2>/dev/null || :
    rm -rf "$work"
}
trap cleanup EXIT

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
step_start=$SECONDS
step() {
    echo "   ($((SECONDS - step_start)) s)"
    step_start=$SECONDS
    echo "== $*"
}
# win <program and arguments>: a Windows program, its output without CRs,
# its exit code. Through a file: the services that Wine starts keep a pipe
# open.
win() {
    local code=0
    "$wine" "$@" >"$work/output" 2>/dev/null </dev/null || code=$?
    tr -d '\r' <"$work/output"
    return $code
}
# The Unix path of a path on C: (winepath writes the ANSI code page).
unix() {
    local path=${1#[Cc]:}
    echo "$WINEPREFIX/drive_c${path//\\//}"
}
probe() { win "$work/probe.exe" "$@"; }
# expect_file <unix path> <text, printf escapes>: the file holds exactly that.
expect_file() {
    if [ "$(cat -v "$1" 2>/dev/null)" != "$(printf "$2" | cat -v)" ]; then
        fail "$1 holds $(cat -v "$1" 2>&1 | tr '\n' '|'), not $(printf "$2" | cat -v | tr '\n' '|')"
    fi
}
# The program's visible windows, waited for up to 20 s: "pid class x y w h title".
windows_when() {
    local want=$1 i list
    for i in $(seq 20); do
        list=$(probe windows)
        if grep -qE "$want" <<<"$list"; then break; fi
    done
    echo "$list"
}
# The uninstall entry's values, as exported by reg (UTF-16).
uninstall_entry() {
    rm -f "$work/entry.reg"
    win reg export 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zornik' \
        'Z:'"${work//\//\\}"'\entry.reg' /y >/dev/null
    [ -f "$work/entry.reg" ] && iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r' |
        grep '^"'
}

echo "== a fresh Wine prefix"
x86_64-w64-mingw32-gcc -O1 -s -municode -o "$work/probe.exe" "$src/tests/windows/installer_probe.c" \
    -lole32 -luuid
# One server for the whole test, kept up between the steps.
"$wine" wineboot --init >/dev/null 2>&1 </dev/null
"$wineserver" -w
"$wineserver" -p
# The installer asks for no elevation: a plain user installs it.
if ! wrestool -x --raw --type=24 "$setup" | grep -q 'level="asInvoker"'; then
    fail "the installer's manifest asks for more than the user's rights"
fi
appdata=$(probe env APPDATA)
localappdata=$(probe env LOCALAPPDATA)
windir=$(probe env WINDIR)
programs="$localappdata\\Programs\\Zornik"
data="$appdata\\Zornik"
menu="$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Зорник (Zornik).lnk"
startup="$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\Зорник (Zornik).lnk"
u_programs=$(unix "$programs")
u_data=$(unix "$data")
u_menu=$(unix "$menu")
# Wine spells the folder StartUp.
u_startup=$(find "$(dirname "$u_menu")" -maxdepth 1 -iname startup)/"Зорник (Zornik).lnk"
u_media=$(unix "$windir\\Media")
# Windows 10, with its alarm sound.
win reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
mkdir -p "$u_media"
cp "$src/packaging/zornik.svg" "$u_media/Alarm01.wav"

step "silent install"
win "$setup" /S || fail "the silent install ended with $?"
echo "Files:"
for dir in "$programs" "$data"; do
    (cd "$(unix "$dir")" && find . -type f -printf '%P %s\n' | sort) | while read -r f size; do
        echo "  $dir\\$f: $size bytes"
    done
done
for f in zornik.exe zornik-cli.exe uninstall.exe README.txt LICENSE.txt; do
    [ -f "$u_programs/$f" ] || fail "no $programs\\$f"
done
cmp -s "$u_programs/zornik.exe" <(unzip -p "$zip" zornik.exe) || fail "zornik.exe is not the zip's"
cmp -s "$u_programs/zornik-cli.exe" <(unzip -p "$zip" zornik-cli.exe) || fail "zornik-cli.exe is not the zip's"
expect_file "$u_data/Times.dyx" '07:45:00\r\n08:55:00\r\n'
expect_file "$u_data/PlayList.m3u" "${windir//\\/\\\\}\\\\Media\\\\Alarm01.wav\\r\\n"
echo "Times.dyx: $(tr -d '\r' <"$u_data/Times.dyx" | tr '\n' ' ')"
echo "PlayList.m3u (Windows 10): $(tr -d '\r' <"$u_data/PlayList.m3u")"
for lnk in "$menu" "$startup"; do
    echo "Shortcut $lnk:"
    probe lnk "$lnk" | tee "$work/lnk" | sed 's/^/  /'
    grep -qxF "target=$programs\\zornik.exe" "$work/lnk" || fail "$lnk: wrong target"
    grep -qxF "workdir=$data" "$work/lnk" || fail "$lnk: wrong working directory"
done
# Ctrl+Alt+Z (HOTKEYF_CONTROL | HOTKEYF_ALT, 'Z') on the menu's shortcut.
grep -qxF "hotkey=0x065a" <(probe lnk "$menu") || fail "$menu: no Ctrl+Alt+Z"
echo "Uninstall entry HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zornik:"
uninstall_entry | tee "$work/entry" | sed 's/^/  /'
version=$(basename "$zip" | sed -E 's/^zornik-(.*)-x86_64\.zip$/\1/')
for want in '"DisplayName"="Зорник \(Zornik\)"' "\"DisplayVersion\"=\"$version\"" \
    '"Publisher"="Zornik maintainers"' '"DisplayIcon"=".*\\\\zornik.exe,0"' \
    '"UninstallString"=".*uninstall.exe\\""' '"QuietUninstallString"=".*uninstall.exe\\" /S"' \
    '"EstimatedSize"=dword:0000[0-9a-f]{4}' '"InstallLocation"='; do
    grep -qE "^$want" "$work/entry" || fail "the uninstall entry lacks $want"
done

step "started from the Start menu entry, and a second start"
target=$(sed -n 's/^target=//p' <(probe lnk "$menu"))
workdir=$(sed -n 's/^workdir=//p' <(probe lnk "$menu"))
probe start "$target" "$workdir" || fail "the program did not start"
list=$(windows_when '^[0-9]+ ZornikForm ')
echo "Windows of the program:"
sed 's/^/  /' <<<"$list"
grep -qE '^[0-9]+ ZornikForm 0 720 18 18 ' <<<"$list" || fail "not docked at 0, 720, 18 by 18"
grep -v ' ZornikForm ' <<<"$list" | grep -q . && fail "another window shows (an error box?)"
first=$(awk '/ ZornikForm /{print $1}' <<<"$list")
code=0
probe run "$target" "$workdir" || code=$?
echo "A second start ended with $code"
[ "$code" = 0 ] || fail "the second start ended with $code"
[ "$(probe windows | grep -c ' ZornikForm ')" = 1 ] || fail "not one program window"

step "upgrade while it runs"
win "$newer" /S || fail "the upgrade ended with $?"
list=$(windows_when '^[0-9]+ ZornikForm ')
sed 's/^/  /' <<<"$list"
again=$(awk '/ ZornikForm /{print $1}' <<<"$list")
{ [ -n "$again" ] && [ "$again" != "$first" ]; } || fail "the program was not ended and started again"
uninstall_entry | grep -F DisplayVersion
uninstall_entry | grep -qF "\"DisplayVersion\"=\"$version.1\"" || fail "not the newer version"
[ -f "$u_startup" ] || fail "the upgrade dropped the start at log-on"

step "an interactive upgrade while it runs"
# press <button text, or #id> <what the window must say, or empty>: clicks
# through the installer's pages by their buttons, as a user does (a message
# box's OK is #1: its text is in Wine's language).
press() {
    local says=()
    [ -z "$2" ] || says=("$2")
    probe press "$1" "${says[@]}" >"$work/page" ||
        fail "no window with a button \"$1\"${2:+ that says: $2}"
    sed 's/^/  /' "$work/page"
}
"$wine" "$newer" >/dev/null 2>&1 </dev/null &
interactive=$!
press 'I &Agree' ''
press '&Next >' ''
press '&Install' ''
press '#1' 'Setup will close it and start it again'
grep -qF 'tick it again' "$work/page" || fail "the box does not say that a ticked alarm must be ticked again"
press '&Finish' 'small square at the bottom-left corner of the screen'
wait $interactive || fail "the interactive upgrade ended with $?"
[ "$(probe windows | grep -c ' ZornikForm ')" = 1 ] || fail "not one program window after it"

step "silent reinstall on Windows 7 with /AUTOSTART=0, then an upgrade"
probe close
[ "$(probe windows | grep -c ' ZornikForm ')" = 0 ] || fail "the program did not close"
printf '06:30:00\r\n23:15:00\r\n' >"$u_data/Times.dyx"
rm -f "$u_data/PlayList.m3u" "$u_media/Alarm01.wav"
cp "$src/packaging/zornik.svg" "$u_media/tada.wav"
win reg add 'HKCU\Software\Wine' /v Version /d win7 /f >/dev/null
win "$setup" /S /AUTOSTART=0 || fail "the reinstall ended with $?"
expect_file "$u_data/Times.dyx" '06:30:00\r\n23:15:00\r\n'
expect_file "$u_data/PlayList.m3u" "${windir//\\/\\\\}\\\\Media\\\\tada.wav\\r\\n"
echo "Windows 7 playlist: $(tr -d '\r' <"$u_data/PlayList.m3u")"
[ -f "$u_startup" ] && fail "/AUTOSTART=0 left the start at log-on"
[ -f "$u_menu" ] || fail "the reinstall lost the Start menu entry"
win "$newer" /S || fail "the upgrade ended with $?"
[ -f "$u_startup" ] && fail "the upgrade turned the start at log-on on again"
expect_file "$u_data/Times.dyx" '06:30:00\r\n23:15:00\r\n'

step "silent uninstall while the program runs"
probe start "$target" "$workdir"
windows_when '^[0-9]+ ZornikForm ' >/dev/null
# The uninstaller copies itself away and runs from there: wait for its end,
# the removal of its entry.
win "$programs\\uninstall.exe" /S || fail "the uninstall ended with $?"
for i in $(seq 60); do
    [ -z "$(uninstall_entry)" ] && break
    sleep 1
done
[ "$(probe windows | grep -c ' ZornikForm ')" = 0 ] || fail "the program still runs"
left=$(find "$u_programs" "$u_menu" "$u_startup" 2>/dev/null || :)
[ -z "$left" ] || fail "left behind: $left"
[ -z "$(uninstall_entry)" ] || fail "the uninstall entry is left"
# Ended politely, the program wrote its times in its form for the locale.
times=$(tr -d '\r' <"$u_data/Times.dyx" | tr '\n' ' ')
echo "Times.dyx after the program's close: $times"
grep -qE '^0?6:30:00 23:15:00 $' <<<"$times" || fail "the user's times are lost: $times"
echo "Left in $data: $(ls "$u_data" | tr '\n' ' ')"

step "an install into a shared folder with /D=, and its uninstall"
shared=$work/shared
mkdir -p "$shared"
printf 'theirs\n' >"$shared/README.md"
printf 'theirs\n' >"$shared/LICENSE.txt"
printf 'theirs\n' >"$shared/tool.exe"
win "$setup" /S /AUTOSTART=0 "/D=Z:${shared//\//\\}" || fail "the install into a shared folder ended with $?"
(cd "$shared" && find . -type f -printf '  %P\n' | sort)
for f in README.md LICENSE.txt tool.exe; do
    expect_file "$shared/$f" 'theirs\n'
done
[ -f "$shared/Zornik/zornik.exe" ] || fail "the program is not in a folder of its own in the shared one"
uninstall_entry | grep -F InstallLocation
uninstall_entry | grep -qF 'shared\\Zornik"' || fail "the uninstall entry names another folder"
win "$shared/Zornik/uninstall.exe" /S || fail "its uninstall ended with $?"
for i in $(seq 60); do
    [ -z "$(uninstall_entry)" ] && break
    sleep 1
done
for f in README.md LICENSE.txt tool.exe; do
    expect_file "$shared/$f" 'theirs\n'
done
[ -e "$shared/Zornik" ] && fail "the uninstall left $shared/Zornik"
# A Zornik folder inside it that is taken as well: the installation stops.
mkdir -p "$shared/Zornik"
printf 'theirs\n' >"$shared/Zornik/README.md"
code=0
win "$setup" /S /AUTOSTART=0 "/D=Z:${shared//\//\\}" || code=$?
echo "Into a shared folder whose Zornik folder is taken too: exit code $code"
[ "$code" = 2 ] || fail "the install into a taken folder ended with $code, not 2"
expect_file "$shared/Zornik/README.md" 'theirs\n'
[ -z "$(uninstall_entry)" ] || fail "the refused install wrote an uninstall entry"

step "an upgrade over an earlier version's shortcut names"
win "$setup" /S || fail "the install ended with $?"
probe close >/dev/null
mv "$u_menu" "$(dirname "$u_menu")/Зорник.lnk"
mv "$u_startup" "$(dirname "$u_startup")/Зорник.lnk"
win "$newer" /S || fail "the upgrade ended with $?"
ls "$(dirname "$u_menu")" "$(dirname "$u_startup")" | grep -i 'lnk$' | sed 's/^/  /'
[ -f "$u_menu" ] && [ -f "$u_startup" ] || fail "the upgrade did not make both new shortcuts"
[ -e "$(dirname "$u_menu")/Зорник.lnk" ] && fail "the upgrade left the old Start menu entry"
[ -e "$(dirname "$u_startup")/Зорник.lnk" ] && fail "the upgrade left the old start at log-on"
echo "An interactive uninstall while the program runs:"
probe start "$target" "$workdir"
windows_when '^[0-9]+ ZornikForm ' >/dev/null
"$wine" "$programs\\uninstall.exe" >/dev/null 2>&1 </dev/null &
interactive=$!
press '&Uninstall' ''
press '#1' 'Uninstalling closes it'
press '&Close' ''
wait $interactive || :
for i in $(seq 60); do
    [ -z "$(uninstall_entry)" ] && break
    sleep 1
done
[ -z "$(uninstall_entry)" ] || fail "the interactive uninstall left its entry"
[ "$(probe windows | grep -c ' ZornikForm ')" = 0 ] || fail "the program still runs"

step "the portable zip, unzipped into an empty folder"
portable=$work/portable
mkdir "$portable"
unzip -q "$zip" -d "$portable"
echo "Zip: $(unzip -Z1 "$zip" | tr '\n' ' ')"
expect_file "$portable/Times.dyx" '07:45:00\r\n08:55:00\r\n'
echo "Playlist: $(tr -d '\r' <"$portable/PlayList.m3u" | tr '\n' ' ')"
grep -q 'Alarm01.wav' "$portable/PlayList.m3u" || fail "the zip's playlist names no alarm sound"
probe start "Z:${portable//\//\\}\\zornik.exe" "Z:${portable//\//\\}"
list=$(windows_when '^[0-9]+ ZornikForm ')
sed 's/^/  /' <<<"$list"
grep -qE '^[0-9]+ ZornikForm 0 720 18 18 ' <<<"$list" || fail "not docked at 0, 720, 18 by 18"
grep -v ' ZornikForm ' <<<"$list" | grep -q . && fail "another window shows (an error box?)"
probe close
step "done"
[ $status -eq 0 ] && echo "installer_test: passed" || echo "installer_test: FAILED" >&2
exit $status
