#!/usr/bin/env bash
# The README's pictures of the window, collapsed and expanded, in English
# and in Russian, taken from the real program on a private X display. They
# are written to ZORNIK_SCREENSHOTS_DIR (the build's "screenshots" folder
# under ctest) and must match the size of the copies kept in docs/screenshots.
# Usage: screenshots_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

out=${ZORNIK_SCREENSHOTS_DIR:-$WORK/screenshots}
kept=$(cd "$(dirname "$0")/../.." && pwd)/docs/screenshots
mkdir -p "$out"
start_xvfb
H=$SCREEN_H
xsetroot -solid '#3b6e8f'

# shoot <file>: the screen's bottom-left corner, 240 by 90 pixels, at twice
# the size, pixel for pixel, without the time stamps that would change the
# file at every run.
shoot() {
    import -window root -crop 240x90+0+$((H - 90)) +repage -filter point -resize 200% -strip \
        -define png:exclude-chunks=date,time "$1" || fail "cannot take $1"
}

for lang in en ru; do
    step "$lang"
    locale=en_US.UTF-8
    [ $lang = ru ] && locale=ru_RU.UTF-8
    mkdir "$WORK/$lang"
    printf '07:45:00\r\n08:55:00\r\n' >"$WORK/$lang/Times.dyx"
    start_program "$WORK/$lang" env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=$locale
    wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
    win=$(find_window '^(Зорник|Zornik) - 2008$')
    expect_geometry "$win" "0 $((H - 48)) 18 18" "collapsed at start"
    sleep 1 # painted
    suffix=
    [ $lang = ru ] && suffix=.ru
    shoot "$out/collapsed$suffix.png"
    xdotool mousemove 9 $((H - 39)) click 1 mousemove 600 300
    expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded after a click"
    sleep 1
    shoot "$out/expanded$suffix.png"
    terminate_program
    for f in collapsed expanded; do
        size=$(identify -format '%wx%h' "$out/$f$suffix.png")
        [ "$size" = 480x180 ] || fail "$f$suffix.png is $size"
        [ ! -f "$kept/$f$suffix.png" ] || [ "$(identify -format '%wx%h' "$kept/$f$suffix.png")" = "$size" ] ||
            fail "docs/screenshots/$f$suffix.png is not $size"
    done
done
echo "screenshots in $out"
echo "PASS"
