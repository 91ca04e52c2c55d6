#!/usr/bin/env bash
# The desktop launcher beside another local user: whatever that user has
# left in the way (a lock they hold, a data directory of theirs or open to
# all, a FIFO, a link or a directory for the lock), the program starts, or
# the launcher refuses with one line on standard error, a desktop
# notification and a line in the system log, and a non-zero status; it
# never hangs, never ends silently, and never writes through a link. A data
# directory open only to the user's private group (umask 002) is closed and
# used, and one that an ACL opens to others is refused. And on a file system without hard links, the first start still
# prepares its files.
# Usage: tests/linux/launcher_test.sh <packaging/zornik-desktop.in> (as root)
set -u
launcher_in=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: acting as two users needs root"
    exit 77
fi
WORK=$(mktemp -d /tmp/zornik-launcher-XXXXXX)
holder=
release() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null
    holder=
}
trap 'release; rm -rf "$WORK"' EXIT
chmod 711 "$WORK"
# Two users known to no one: the one who starts the alarm clock, and another.
user=4201 attacker=4202
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The launcher, starting a program that notes where it runs.
mkdir -p "$WORK/bin" "$WORK/noln" "$WORK/said"
cat >"$WORK/bin/program" <<'PROGRAM'
#!/bin/sh
pwd -P >"$ZORNIK_TEST_MARK"
PROGRAM
sed -e "s|@ZORNIK_PROGRAM@|$WORK/bin/program|" -e 's|@ZORNIK_ALARM_SOUND@|/usr/share/alarm.oga|' \
    "$launcher_in" >"$WORK/bin/zornik-desktop"
# A file system without hard links, as far as the launcher can tell.
printf '#!/bin/sh\necho "ln: failed to create hard link: Operation not permitted" >&2\nexit 1\n' \
    >"$WORK/noln/ln"
# What the user is told, and the system log, as they are asked to say it.
for tool in notify-send logger; do
    printf '#!/bin/sh\necho "%s $*" >>"$ZORNIK_TEST_SAID"\n' $tool >"$WORK/said/$tool"
done
chmod 755 "$WORK/bin/program" "$WORK/bin/zornik-desktop" "$WORK/noln/ln" "$WORK/said"/*

# as <uid> <command...>: run as that user, with a home and runtime directory
# of their own; RUNTIME="" runs without XDG_RUNTIME_DIR, DATA sets XDG_DATA_HOME.
as() {
    local uid=$1
    shift
    local vars=(PATH="${EXTRA_PATH:-}$WORK/said:/usr/bin:/bin" HOME="$WORK/home-$uid"
        LANG=${USER_LANG:-C.UTF-8} ZORNIK_TEST_MARK="$WORK/mark/started"
        ZORNIK_TEST_SAID="$WORK/mark/said")
    [ -n "${RUNTIME+set}" ] || vars+=(XDG_RUNTIME_DIR="$WORK/run-$uid")
    [ -z "${DATA:-}" ] || vars+=(XDG_DATA_HOME="$DATA")
    [ -z "${USER_LANGUAGE:-}" ] || vars+=(LANGUAGE="$USER_LANGUAGE")
    local run=(setpriv --reuid="$uid" --regid="$uid" --clear-groups env -i "${vars[@]}" "$@")
    if [ -n "${GROUP_FILE:-}" ]; then
        # This group database in place of the system's, in a mount
        # namespace of the command's own.
        unshare -m sh -c 'mount --bind "$0" /etc/group && exec "$@"' "$GROUP_FILE" "${run[@]}"
    else
        "${run[@]}"
    fi
}
fresh() {
    release
    rm -rf "$WORK/home-$user" "$WORK/home-$attacker" "$WORK/run-$user" "$WORK/mark" "$WORK/shared"
    install -d -o $user -g $user -m 755 "$WORK/home-$user" "$WORK/mark"
    install -d -o $user -g $user -m 700 "$WORK/run-$user"
    install -d -o $attacker -g $attacker -m 755 "$WORK/home-$attacker"
    install -d -m 1777 "$WORK/shared"
}
# expect <case> started|refused [<data directory>]: runs the launcher as the user.
expect() {
    local name=$1 want=$2 dir=${3:-$WORK/home-$user/.local/share/zornik} status
    as $user timeout 10 "$WORK/bin/zornik-desktop" >"$WORK/out" 2>"$WORK/err"
    status=$?
    err=$(cat "$WORK/err")
    if [ $status = 124 ]; then
        fail "$name: the launcher hung"
    elif [ "$want" = started ]; then
        [ $status = 0 ] && [ "$(cat "$WORK/mark/started" 2>/dev/null)" = "$dir" ] ||
            fail "$name: the program did not start in $dir (status $status): $err"
    else
        [ $status != 0 ] && [ ! -e "$WORK/mark/started" ] || fail "$name: not refused (status $status)"
        [ "$(wc -l <"$WORK/err")" = 1 ] && [[ $err == zornik-desktop:* ]] ||
            fail "$name: not one clear line: '$err'"
        # Told to the user, who started it from a menu, and to the system log.
        grep -qxF "logger -t zornik-desktop -p user.err -- ${err#zornik-desktop: }" "$WORK/mark/said" ||
            fail "$name: not in the system log: $(cat "$WORK/mark/said" 2>&1)"
        local told="notify-send -a zornik -i zornik -u critical --"
        # The language as the program chooses it; SAID_IN names it where
        # LANGUAGE decides.
        case ${SAID_IN:-${USER_LANG:-}} in
        ru*) told="$told Зорник не запущен В папку $dir" ;;
        *) told="$told Zornik did not start ${err#zornik-desktop: }" ;;
        esac
        [ "$(grep -c '^notify-send' "$WORK/mark/said")" = 1 ] &&
            grep '^notify-send' "$WORK/mark/said" | grep -qF "$told" ||
            fail "$name: no notification: $(cat "$WORK/mark/said" 2>&1)"
    fi
    rm -f "$WORK/mark/said"
    echo "   $name: $want (status $status) ${err:+- $err}"
}

echo "== another user holds the lock"
for runtime in with without; do
    fresh
    [ $runtime = with ] && unset RUNTIME || RUNTIME=""
    # As an older launcher left it, in a home open to all.
    data=$WORK/home-$user/.local/share/zornik
    install -d -o $user -g $user -m 755 "$WORK/home-$user/.local" "$WORK/home-$user/.local/share" "$data"
    install -o $user -g $user -m 644 /dev/null "$data/.lock"
    # One process, which holds the lock until it is killed.
    as $attacker sh -c 'exec 9<"$1" && flock -n 9 && exec sleep 30' sh "$data/.lock" &
    holder=$!
    sleep 0.5
    expect "taken in a home open to all, XDG_RUNTIME_DIR $runtime" started
    [ "$(stat -c %a "$data")" = 700 ] || fail "the data directory is $(stat -c %a "$data"), not 700"
    release
    # The user's program holds the lock now; the other user cannot reach it.
    ( lock=$(ls "$WORK/run-$user"/zornik-desktop-*.lock 2>/dev/null || echo "$data/.lock")
      as $attacker flock -n "$lock" true 2>/dev/null && fail "another user can take $lock"
      [ "$(stat -c %a "$lock")" = 600 ] || fail "$lock is $(stat -c %a "$lock"), not 600" )
    unset RUNTIME
done

echo "== a data directory not the user's own"
fresh
# In a shared directory, made by the other user, open to all, with a FIFO
# for the lock, a playlist and a link for the times file.
shared=$WORK/shared/zornik
install -d -o $attacker -g $attacker -m 777 "$shared"
mkfifo -m 666 "$shared/.lock"
echo /home/attacker/loud.mp3 >"$shared/PlayList.m3u"
echo "the user's own" >"$WORK/home-$user/precious"
ln -s "$WORK/home-$user/precious" "$shared/Times.dyx"
chown -h $attacker:$attacker "$shared"/* "$shared/.lock"
DATA=$WORK/shared expect "another user's, open to all" refused
chmod 755 "$shared"
DATA=$WORK/shared expect "another user's, closed" refused
[ "$(cat "$WORK/home-$user/precious")" = "the user's own" ] || fail "a file written through a link"
for mode in 777 757; do
    fresh
    install -d -o $user -g $user -m $mode "$WORK/shared/mine" "$WORK/shared/mine/zornik"
    DATA=$WORK/shared/mine expect "the user's own, mode $mode" refused
done
# As an older launcher made it under the umask 002 of per-user groups: the
# group is the user's own, with no one else in it.
fresh
install -d -o $user -g $user -m 775 "$WORK/shared/mine" "$WORK/shared/mine/zornik"
DATA=$WORK/shared/mine expect "the user's own, mode 775, the user's private group" started \
    "$WORK/shared/mine/zornik"
[ "$(stat -c %a "$WORK/shared/mine/zornik")" = 700 ] ||
    fail "the data directory is $(stat -c %a "$WORK/shared/mine/zornik") after the start, not 700"
# A group that others are in (nogroup: nobody's).
fresh
install -d -o $user -g 65534 -m 775 "$WORK/shared/mine" "$WORK/shared/mine/zornik"
DATA=$WORK/shared/mine expect "the user's own, mode 775, a group shared with others" refused
# ACLs: the group bits are then the ACL's mask, and the entries decide.
# <case> | <setfacl arguments> | <mode> | <wanted>
while IFS='|' read -r name acl mode want; do
    fresh
    dir=$WORK/shared/mine/zornik
    install -d -o $user -g $user -m 700 "$WORK/shared/mine" "$dir"
    setfacl -m "$acl" "$dir"
    chmod "$mode" "$dir"
    RUNTIME="" DATA=$WORK/shared/mine expect "$name" "$want" "$dir"
    if [ "$want" = started ]; then
        [ "$(stat -c %a "$dir/.lock")" = 600 ] || fail "$name: .lock is $(stat -c %a "$dir/.lock"), not 600"
    else
        [[ $err == *"setfacl -b"* ]] || fail "$name: no setfacl -b in the hint"
        hint=${err##*run: }
        as $user sh -c "$hint" || fail "$name: the hint '$hint' failed"
        RUNTIME="" DATA=$WORK/shared/mine expect "$name, after the hint" started "$dir"
    fi
done <<TABLE
another user may write|u:$attacker:rwx|700|refused
another user may read|u:$attacker:r-x|700|refused
another group may write|g:65534:rwx|700|refused
a default ACL for another user|d:u:$attacker:rwx|700|refused
a default ACL opening new files to others|d:u::rwx,d:g::rwx,d:o::rw-|700|refused
a default ACL of the user's own, the private group's rw|d:u::rwx,d:g::rwx,d:o::r-x|700|started
an entry for the user alone|u:$user:rwx|770|started
TABLE
# The group database with a second line for the user's private group, which
# names another user: that group is not private. With the one line, it is.
while IFS='|' read -r name lines want; do
    fresh
    printf '%b' "$lines" >"$WORK/group"
    install -d -o $user -g $user -m 775 "$WORK/shared/mine" "$WORK/shared/mine/zornik"
    GROUP_FILE=$WORK/group DATA=$WORK/shared/mine expect "$name" "$want" "$WORK/shared/mine/zornik"
done <<TABLE
mode 775, the private group on one line|root:x:0:\nmine:x:$user:\n|started
mode 775, a second line of the gid names another|root:x:0:\nmine:x:$user:\nteam:x:$user:other\n|refused
TABLE

# The hint's command works as given, on a name that holds a quote, and the
# refusal is said in Russian under a Russian locale.
fresh
odd="$WORK/shared/it's \$HOME"
install -d -o $user -g $user -m 777 "$odd" "$odd/zornik"
USER_LANG=ru_RU.UTF-8 DATA=$odd expect "a name with a quote, Russian" refused "$odd/zornik"
hint=${err##*run: }
as $user sh -c "$hint" || fail "the hint '$hint' failed"
[ "$(stat -c %a "$odd/zornik")" = 700 ] || fail "the hint '$hint' left $(stat -c %a "$odd/zornik")"
# LANGUAGE chooses as it does for the program: its first Russian or English
# entry, under any locale but C.
for choice in "en_US.UTF-8 de:ru:en ru" "ru_RU.UTF-8 en en" "C.UTF-8 ru en"; do
    read -r lang language said <<<"$choice"
    chmod 777 "$odd/zornik"
    USER_LANG=$lang USER_LANGUAGE=$language SAID_IN=$said DATA=$odd \
        expect "LANG=$lang LANGUAGE=$language" refused "$odd/zornik"
done

echo "== the lock is not a file of the user's own"
for kind in fifo link directory; do
    for runtime in with without; do
        fresh
        [ $runtime = with ] && unset RUNTIME || RUNTIME=""
        data=$WORK/home-$user/.local/share/zornik
        install -d -o $user -g $user -m 700 "$WORK/home-$user/.local" "$WORK/home-$user/.local/share" "$data"
        case $kind in
        fifo) mkfifo "$data/.lock" ;;
        link) ln -s "$WORK/home-$user/precious" "$data/.lock" ;;
        directory) mkdir "$data/.lock" ;;
        esac
        chown -h $user:$user "$data/.lock"
        expect ".lock a $kind, XDG_RUNTIME_DIR $runtime" started
        [ ! -e "$WORK/home-$user/precious" ] || fail "a lock made through a link"
        unset RUNTIME
    done
done

echo "== a data directory named in other scripts, with a space"
fresh
named="$WORK/home-$user/δεδομένα 数据"
install -d -o $user -g $user -m 700 "$named"
DATA=$named expect "XDG_DATA_HOME in Greek and Chinese" started "$named/zornik"
[ -f "$named/zornik/Times.dyx" ] || fail "no Times.dyx in $named/zornik"

echo "== a file system without hard links"
fresh
EXTRA_PATH=$WORK/noln: expect "first start" started
data=$WORK/home-$user/.local/share/zornik
cmp -s "$data/Times.dyx" <(printf '07:45:00\r\n08:55:00\r\n') || fail "Times.dyx: $(od -c "$data/Times.dyx")"
[ "$(cat "$data/PlayList.m3u")" = /usr/share/alarm.oga ] || fail "PlayList.m3u: $(cat "$data/PlayList.m3u")"
[ -z "$(find "$data" -name '.*.*')" ] || fail "left over: $(ls -A "$data")"
# A name that is there, a dangling link included, is kept, and nothing is
# written through the link.
rm "$data/Times.dyx"
ln -s "$WORK/home-$user/elsewhere" "$data/Times.dyx"
chown -h $user:$user "$data/Times.dyx"
EXTRA_PATH=$WORK/noln: expect "a later start, Times.dyx a dangling link" started
[ -L "$data/Times.dyx" ] && [ ! -e "$WORK/home-$user/elsewhere" ] || fail "written through the link"

[ $failures = 0 ] || { echo "$failures failures"; exit 1; }
echo "launcher test passed"
