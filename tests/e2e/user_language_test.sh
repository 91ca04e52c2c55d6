#!/usr/bin/env bash
# The real program's language and what a screen reader hears, under a table
# of locales: Russian under a Russian one, with the very texts the program
# was written with, English under every other. Read through AT-SPI, as Orca
# reads them, on a private accessibility bus: every control's role, name and
# description (its hint) at start; then, with the wake switch ticked on a
# machine without a wake clock, the switch's new hint and the warning box;
# last, against a mock logind, the hibernate button named after the sleep it
# gives, and the box its double click shows where it gives none.
# Usage: user_language_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"
DUMP="$(dirname "$0")/lib/atspi_dump.py"

start_xvfb
H=$SCREEN_H

# The accessibility bus, found by the program and the reader through a
# private session bus.
start_accessibility_bus

dump() { /usr/bin/python3 "$DUMP" zornik 2>&1; }

RU_TREE='frame|Зорник - 2008|
  spin button|Время пробуждения|Время пробуждения
  check box|Будильник пробуждения|Задайте время/дату пробуждения и поставьте галочку
  check box|Будильник засыпания|Задайте время/дату засыпания и поставьте галочку
  push button|Гибернация (двойной щелчок)|2-Cпящий режим; Пр-Запуск плейлиста
  push button|Завершить сеанс (двойной щелчок; все программы закроются без вопросов)|2-Завершить сеанс
  push button|Выключить компьютер (двойной щелчок; все программы закроются без вопросов)|2-Выключить ПК
  spin button|Время засыпания|Время засыпания
  spin button|Дата пробуждения|Дата пробуждения
  spin button|Дата засыпания|Дата засыпания
  push button|Развернуть или свернуть окно|Свернуть; Пр-Спрятать'
EN_TREE='frame|Zornik - 2008|
  spin button|Wake-up time|Wake-up time
  check box|Wake-up alarm|Set the wake-up time/date, then tick the box
  check box|Sleep alarm|Set the sleep time/date, then tick the box
  push button|Hibernate (double-click)|Double-click: hibernate; right-click: play the playlist
  push button|Log out (double-click; closes all programs without asking)|Double-click: log out
  push button|Shut down (double-click; closes all programs without asking)|Double-click: shut down
  spin button|Sleep time|Sleep time
  spin button|Wake-up date|Wake-up date
  spin button|Sleep date|Sleep date
  push button|Expand or collapse the window|Collapse; right-click: hide'
RU_ARMED='check box|Будильник пробуждения|Компьютер проснется в '
EN_ARMED='check box|Wake-up alarm|The computer will wake up at '
RU_BOX='Компьютер не проснётся в назначенное время ни из сна, ни из гибернации.'
EN_BOX='The computer will not wake up at the set time from either sleep or hibernation.'

# A zone where it is now between 03:00 and 04:00, so 07:45 today is ahead.
offset=$(((3 - 10#$(date -u +%H) + 24) % 24))
mkdir -p "$WORK/sys"

# check <language: ru|en> <locale variables...>
check() {
    local language=$1
    shift
    step "$* -> $language"
    local dir="$WORK/run$RANDOM"
    mkdir -p "$dir"
    printf '7:45:00\r\n23:30:00\r\n' >"$dir/Times.dyx"
    # Every locale variable the test does not name is empty (unset for
    # the C library, gettext and the program alike).
    start_program "$dir" LANGUAGE= LC_ALL= LC_MESSAGES= LANG= "$@" TZ="ZZZ-$offset" \
        ZORNIK_SYSFS_ROOT="$WORK/sys" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
    # Its only window at start; under the C locale Qt writes the title's
    # legacy WM_NAME undecodable, so it is not found by title.
    wait_until 30 window_shown . || fail "$*: no window appeared"
    local tree=RU_TREE armed=RU_ARMED box=RU_BOX
    [ "$language" = en ] && tree=EN_TREE armed=EN_ARMED box=EN_BOX
    wait_until 20 eval '[ "$(dump)" = "${!tree}" ]' ||
        fail "$*: the controls as read:"$'\n'"$(dump)"$'\nexpected:\n'"${!tree}"

    local win
    win=$(find_window .)
    xdotool mousemove 9 $((H - 39)) click 1
    expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded"
    sleep 0.6 # no double click with the previous press
    xdotool mousemove 47 $((H - 61)) click 1
    wait_until 20 eval 'grep -qF "${!armed}" <<<"$(dump)"' ||
        fail "$*: the armed hint:"$'\n'"$(dump)"
    wait_until 20 eval 'grep -qF "${!box}" <<<"$(dump)"' || fail "$*: the warning box:"$'\n'"$(dump)"
    terminate_program
}

# The table: Russian under a Russian locale only, by gettext's order of
# LC_ALL, LC_MESSAGES and LANG, and LANGUAGE's list where a locale is set.
check ru LANG=ru_RU.UTF-8
check en LANG=en_US.UTF-8
check en LANG=de_DE.UTF-8
check en LANG=C
check en LANG=ru_RU.UTF-8 LC_MESSAGES=en_US.UTF-8
check ru LANG=de_DE.UTF-8 LANGUAGE=fr:ru:en
check en LC_ALL=C LANG=ru_RU.UTF-8 LANGUAGE=ru

# The hibernate button is named after the sleep it gives, by what a mock
# logind allows a request without interaction: standby where hibernation is
# not to be had; none where suspending would ask a password, and then its
# double click says why in a box and asks logind for nothing.
. "$(dirname "$0")/lib/mock_logind.sh"
trap 'mock_logind_stop; e2e_cleanup' EXIT
mock_logind_start "$WORK" || fail "the mock logind did not start"
mock_logind_answer CanHibernate na || fail "cannot change the mock's CanHibernate"

# sleep_button <LANG> <CanSuspend answer> <the button as read> [<text of the box>]
sleep_button() {
    step "$1, CanHibernate na, CanSuspend $2"
    local dir="$WORK/run$RANDOM"
    mkdir -p "$dir"
    printf '7:45:00\r\n23:30:00\r\n' >"$dir/Times.dyx"
    start_program "$dir" LANGUAGE= LC_ALL= LC_MESSAGES= LANG="$1" \
        DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
    wait_until 30 window_shown . || fail "$1: no window appeared"
    # Read by the polls below, which run inside wait_until.
    local button="  $3" box="${4:-}"
    wait_until 20 eval 'grep -qxF "$button" <<<"$(dump)"' ||
        fail "$1: the hibernate button as read:"$'\n'"$(dump)"
    if [ -n "$box" ]; then
        local win
        win=$(find_window .)
        xdotool mousemove 9 $((H - 39)) click 1
        expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded"
        sleep 0.6 # no double click with the previous press
        xdotool mousemove 30 $((H - 61)) click --repeat 2 --delay 60 1
        wait_until 20 eval 'grep -qF "$box" <<<"$(dump)"' || fail "$1: the box:"$'\n'"$(dump)"
        [ -z "$(mock_logind_calls | grep -E '^(Hibernate|Suspend)')" ] ||
            fail "$1: a sleep was asked for: $(mock_logind_calls)"
    fi
    terminate_program
}

mock_logind_answer CanSuspend yes || fail "cannot change the mock's CanSuspend"
sleep_button ru_RU.UTF-8 yes 'push button|Сон, ждущий режим (двойной щелчок)|2-Сон (ждущий режим); Пр-Запуск плейлиста'
sleep_button en_US.UTF-8 yes 'push button|Sleep (double-click)|Double-click: sleep; right-click: play the playlist'
mock_logind_answer CanSuspend challenge || fail "cannot change the mock's CanSuspend"
sleep_button ru_RU.UTF-8 challenge \
    'push button|Сон недоступен (двойной щелчок: почему)|2-Сон недоступен: почему; Пр-Запуск плейлиста' \
    'Для этого система требует пароль'
sleep_button en_US.UTF-8 challenge \
    'push button|Sleep unavailable (double-click: why)|Double-click: why sleep is unavailable; right-click: play the playlist' \
    'The system asks for a password for this'

echo "PASS"
