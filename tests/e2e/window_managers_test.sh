#!/usr/bin/env bash
# The real program under the window managers of Debian's desktops, each on a
# display of its own: Openbox, Xfce's xfwm4 (with its panel at the bottom, 30
# and 48 pixels high), GNOME's mutter and KDE's kwin on X11, and mutter as a
# headless Wayland compositor with the program on its Xwayland, and sway
# (wlroots) likewise, as a plain user. Under each:
# docked, expanded, collapsed again, hidden, back up on mouse-over, no frame,
# no taskbar entry, and above a normal window clicked after it. Then the
# window on a scaled screen (Xft.dpi 96, 144, 192).
# A window manager that does not start fails the test.
# Usage: window_managers_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

# The desktop's own settings and runtime files stay in the scratch directory.
mkdir -p "$WORK/runtime" && chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_CONFIG_HOME"

# start_wm <name> <command...>: the window manager on $DISPLAY; WM_PID.
start_wm() {
    local name=$1
    shift
    WM_LOG="$WORK/$name.log"
    "$@" >"$WM_LOG" 2>&1 &
    WM_PID=$!
    E2E_PIDS+=($WM_PID)
    wait_until 60 wm_ready || fail "$name did not start: $(tail -n 5 "$WM_LOG")"
}

# A normal window over the corner, 400x300 at 0,468: NORMAL_WIN, NORMAL_PID.
open_normal_window() {
    xmessage -geometry 400x300+0+468 -title zornik-normal "a normal window" &
    NORMAL_PID=$!
    E2E_PIDS+=($NORMAL_PID)
    wait_until 20 eval 'NORMAL_WIN=$(xdotool search --onlyvisible --name "^zornik-normal$" | head -n1); [ -n "$NORMAL_WIN" ]' ||
        fail "no normal window"
}

# The client window's ancestor just below the root (the frame, if any).
top_level() {
    local w=$1 parent
    while :; do
        parent=$(xwininfo -tree -id "$w" | awk '/Parent window id:/ {print $4}')
        [ "$parent" = "$(xwininfo -root | awk '/Window id:/ {print $4}')" ] && break
        w=$parent
    done
    echo "$w"
}

# Whether the first window lies above the second in the window manager's stack.
stacked_above() {
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    local a b i=0 pa=-1 pb=-1
    a=$(printf '0x%x' "$1")
    b=$(printf '0x%x' "$2")
    for w in $order; do
        [ $((w)) -eq $((a)) ] && pa=$i
        [ $((w)) -eq $((b)) ] && pb=$i
        i=$((i + 1))
    done
    [ $pa -gt $pb ] && [ $pb -ge 0 ]
}

# The presentations under the window manager running on $DISPLAY, the
# screen's full height $H.
check_presentations() {
    local desktop=$1
    mkdir -p "$WORK/$desktop"
    printf '7:45:00\r\n23:30:00\r\n' >"$WORK/$desktop/Times.dyx"
    open_normal_window
    start_program "$WORK/$desktop"
    wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "$desktop: no window appeared"
    win=$(find_window '^(Зорник|Zornik) - 2008$')
    expect_geometry "$win" "0 $((H - 48)) 18 18" "$desktop: docked"
    local frame
    frame=$(top_level "$win")
    [ "$(geometry "$frame")" = "$(geometry "$win")" ] ||
        fail "$desktop: framed, the frame at $(geometry "$frame")"
    xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
        fail "$desktop: no skip-taskbar state: $(xprop -id "$win" _NET_WM_STATE)"

    xdotool mousemove 200 500 click 1
    sleep 0.5
    stacked_above "$win" "$NORMAL_WIN" || fail "$desktop: below the normal window clicked after it"

    xdotool mousemove 9 $((H - 39)) click 1
    expect_geometry "$win" "0 $((H - 70)) 214 40" "$desktop: expanded"
    # The wake time's hours take the keyboard: the Up key makes 8:45.
    sleep 0.6 # no double click with the next press
    xdotool mousemove 62 $((H - 60)) click 1 sleep 0.3 key Up
    sleep 0.6
    xdotool mousemove 9 $((H - 61)) click 1
    expect_geometry "$win" "0 $((H - 48)) 18 18" "$desktop: collapsed again"
    sleep 0.6
    xdotool mousemove 9 $((H - 39)) click 3
    expect_geometry "$win" "0 $((H - 32)) 18 18" "$desktop: hidden"
    xdotool mousemove 8 $((H - 25)) sleep 0.2 mousemove 10 $((H - 24))
    expect_geometry "$win" "0 $((H - 70)) 214 40" "$desktop: back up on mouse-over"
    terminate_program
    grep -q '^0\?8:45:00' "$WORK/$desktop/Times.dyx" ||
        fail "$desktop: the Up key did not reach the wake time: $(head -n1 "$WORK/$desktop/Times.dyx")"
    end_pid "$NORMAL_PID"
}

# xfce4-panel at the bottom, <height> pixels high, over the whole width.
start_panel() {
    local height=$1
    mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    cat >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=512;y=$((768 - height / 2))"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="$height"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator"/>
  </property>
</channel>
XML
    xfce4-panel --disable-wm-check >"$WORK/panel.log" 2>&1 &
    PANEL_PID=$!
    E2E_PIDS+=($PANEL_PID)
    # The settings daemon reads the file once per bus: a later size goes to it.
    xfconf-query -c xfce4-panel -p /panels/panel-1/size -s "$height"
    # The panel's strut holds its border pixel too.
    panel_strut() { xprop -root _NET_WORKAREA 2>/dev/null | grep -Eq "0, 0, 1024, $((767 - height))(,|$)"; }
    wait_until 60 panel_strut ||
        fail "no ${height}-pixel panel at the bottom: $(xprop -root _NET_WORKAREA) $(tail -n 5 "$WORK/panel.log")"
}

for desktop in openbox xfwm4 xfwm4-panel-30 xfwm4-panel-48 mutter-x11 kwin; do
    step "$desktop"
    SECONDS_AT=$SECONDS
    start_xvfb
    H=$SCREEN_H
    # One bus per desktop for the window manager and its helpers, started once
    # the display is known; the program still gets none.
    start_session_bus
    case $desktop in
    openbox) start_wm "$desktop" openbox --sm-disable ;;
    xfwm4*) start_wm "$desktop" xfwm4 --compositor=off --sm-client-disable ;;
    mutter-x11) start_wm "$desktop" mutter --x11 --replace --sm-disable ;;
    kwin) start_wm "$desktop" kwin_x11 --replace ;;
    esac
    PANEL_PID=
    case $desktop in xfwm4-panel-*) start_panel "${desktop##*-}" ;; esac
    check_presentations "$desktop"
    [ -n "$PANEL_PID" ] && end_pid "$PANEL_PID"
    end_pid "$WM_PID"
    end_pid "$BUS_PID"
    end_pid "$XVFB_PID"
    echo "   $desktop: $((SECONDS - SECONDS_AT)) s"
done

step "mutter as a Wayland compositor, the program on its Xwayland"
SECONDS_AT=$SECONDS
unset DISPLAY
start_session_bus
(unset WAYLAND_DISPLAY && exec mutter --wayland --headless --virtual-monitor 1024x768 \
    --sm-disable) >"$WORK/mutter-wayland.log" 2>&1 &
WM_PID=$!
E2E_PIDS+=($WM_PID)
xwayland_display() { sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$WORK/mutter-wayland.log"; }
wait_until 60 eval '[ -n "$(xwayland_display)" ]' ||
    fail "mutter --wayland did not start Xwayland: $(tail -n 5 "$WORK/mutter-wayland.log")"
export DISPLAY=$(xwayland_display)
export XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
wait_until 60 wm_ready || fail "mutter --wayland manages no X window: $(tail -n 5 "$WORK/mutter-wayland.log")"
H=$(xdpyinfo | sed -n 's/^ *dimensions: *[0-9]*x\([0-9]*\) pixels.*/\1/p' | head -n1)
[ "$H" = 768 ] || fail "Xwayland screen height $H"
check_presentations mutter-wayland
end_pid "$WM_PID"
end_pid "$BUS_PID"
unset XAUTHORITY
echo "   mutter-wayland: $((SECONDS - SECONDS_AT)) s"

step "sway (wlroots) as a Wayland compositor, the program on its Xwayland"
# sway refuses to run as root: it, its Xwayland (which admits only its own
# user) and every client run as nobody. Headless, with no input device:
# xdotool's pointer (XTest) drives the window inside Xwayland, and grim reads
# what sway really shows.
SECONDS_AT=$SECONDS
SWAY_HOME="$WORK/sway"
chmod 711 "$WORK"
install -d -o nobody -g nogroup -m 700 "$SWAY_HOME" "$SWAY_HOME/runtime" "$SWAY_HOME/run"
printf '7:45:00\r\n23:30:00\r\n' >"$SWAY_HOME/run/Times.dyx"
chown nobody:nogroup "$SWAY_HOME/run/Times.dyx"
# The program from a place nobody may enter: the build tree may be in a home
# folder that only its owner can.
install -o nobody -g nogroup -m 755 "$PROGRAM" "$SWAY_HOME/zornik"
# The program, started by sway with its Xwayland's display (its exec line
# would take the shell's \$ for one of its own variables).
cat >"$SWAY_HOME/start" <<START
#!/bin/sh
echo \$DISPLAY >$SWAY_HOME/display
echo \$\$ >$SWAY_HOME/pid
cd $SWAY_HOME/run && exec env LANG=ru_RU.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/no-session-bus \\
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$WORK/no-system-bus $SWAY_HOME/zornik >$SWAY_HOME/program.log 2>&1
START
chmod 755 "$SWAY_HOME/start"
printf 'xwayland enable\noutput HEADLESS-1 mode 1024x768\nexec %s\n' "$SWAY_HOME/start" >"$SWAY_HOME/config"
as_sway_user() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin \
        LANG=C.UTF-8 HOME="$SWAY_HOME" XDG_RUNTIME_DIR="$SWAY_HOME/runtime" "$@"
}
# Started directly, so that its pid is sway's.
setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin \
    HOME="$SWAY_HOME" XDG_RUNTIME_DIR="$SWAY_HOME/runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$SWAY_HOME/config" >"$WORK/sway.log" 2>&1 &
WM_PID=$!
E2E_PIDS+=($WM_PID)
wait_until 60 test -s "$SWAY_HOME/pid" || fail "sway did not start: $(tail -n 5 "$WORK/sway.log")"
PROGRAM_PID=$(cat "$SWAY_HOME/pid")
E2E_PIDS+=($PROGRAM_PID)
PROGRAM_LOG="$SWAY_HOME/program.log"
SWAY_DISPLAY=$(cat "$SWAY_HOME/display")
# The X tools, as sway's user on its Xwayland.
for tool in xdotool xwininfo xprop; do
    eval "$tool() { as_sway_user DISPLAY=$SWAY_DISPLAY $tool \"\$@\"; }"
done
swaymsg() { as_sway_user SWAYSOCK="$(ls "$SWAY_HOME"/runtime/sway-ipc.*.sock)" swaymsg "$@"; }
# The colour sway shows at one point of the screen.
shown_colour() {
    as_sway_user WAYLAND_DISPLAY=wayland-1 grim -g "$1,$2 1x1" - | convert - -format '%[pixel:p{0,0}]' info:
}
H=768
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "sway: no window appeared"
win=$(find_window '^(Зорник|Zornik) - 2008$')
expect_geometry "$win" "0 $((H - 48)) 18 18" "sway: docked"
# Unmanaged: no frame, no place in sway's tree (so none in a taskbar, a
# task switcher or a workspace), drawn above every managed window.
xwininfo -id "$win" | grep -q 'Override Redirect State: yes' || fail "sway: the window is managed"
swaymsg -t get_tree | grep -Eq '"(Зорник|Zornik) - 2008"' && fail "sway: the window is in sway's tree"
setpriv --reuid=nobody --regid=nogroup --clear-groups env -i DISPLAY="$SWAY_DISPLAY" \
    xmessage -bg black -geometry 400x300+0+468 -title zornik-normal "a normal window" 2>/dev/null &
NORMAL_PID=$!
E2E_PIDS+=($NORMAL_PID)
wait_until 20 eval '[ -n "$(xdotool search --onlyvisible --name "^zornik-normal$")" ]' || fail "sway: no normal window"
xdotool mousemove 200 500 click 1
wait_until 10 eval '[ "$(shown_colour 300 300)" = "srgb(0,0,0)" ]' || fail "sway: the normal window is not shown"
[ "$(shown_colour 1 $((H - 47)))" != "srgb(0,0,0)" ] || fail "sway: the button is below the normal window"
# xdotool's clicks go by Xwayland's own stacking, where the managed window
# lies above: the rest without it.
end_pid "$NORMAL_PID"

xdotool mousemove 9 $((H - 39)) click 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "sway: expanded"
sleep 0.6 # no double click with the next press
xdotool mousemove 9 $((H - 61)) click 1
expect_geometry "$win" "0 $((H - 48)) 18 18" "sway: collapsed again"
sleep 0.6
xdotool mousemove 9 $((H - 39)) click 3
expect_geometry "$win" "0 $((H - 32)) 18 18" "sway: hidden"
xdotool mousemove 8 $((H - 25)) sleep 0.2 mousemove 10 $((H - 24))
expect_geometry "$win" "0 $((H - 70)) 214 40" "sway: back up on mouse-over"
cp "$SWAY_HOME/run/Times.dyx" "$WORK/sway-times-before"
kill -TERM "$PROGRAM_PID"
wait_until 30 program_ended || fail "sway: the program did not end on SIGTERM"
cmp -s "$SWAY_HOME/run/Times.dyx" "$WORK/sway-times-before" && fail "sway: the times were not saved on closing"
unset -f xdotool xwininfo xprop swaymsg
end_pid "$WM_PID"
echo "   sway: $((SECONDS - SECONDS_AT)) s"

step "a scaled screen follows Xft.dpi (Qt's own steps): the docked button and the strip"
start_xvfb
H=$SCREEN_H
for dpi in 96 144 192; do
    echo "Xft.dpi: $dpi" | xrdb -override
    mkdir -p "$WORK/dpi$dpi"
    printf '7:45:00\r\n23:30:00\r\n' >"$WORK/dpi$dpi/Times.dyx"
    start_program "$WORK/dpi$dpi"
    wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "$dpi dpi: no window appeared"
    win=$(find_window '^(Зорник|Zornik) - 2008$')
    # The layout's pixels times dpi / 96, from the screen's logical height.
    read -r size top strip_w strip_h strip_top <<<"$(awk -v d=$dpi -v h=$H 'BEGIN {
        f = d / 96; lh = h / f
        printf "%d %d %d %d %d", 18 * f + 0.5, (lh - 48) * f + 0.5, 214 * f + 0.5, 40 * f + 0.5, (lh - 70) * f + 0.5 }')"
    expect_geometry "$win" "0 $top $size $size" "$dpi dpi: docked"
    xdotool mousemove $((size / 2)) $((top + size / 2)) click 1
    expect_geometry "$win" "0 $strip_top $strip_w $strip_h" "$dpi dpi: expanded"
    terminate_program
done

echo "PASS"
