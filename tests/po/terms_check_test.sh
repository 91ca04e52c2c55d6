#!/usr/bin/env bash
# The catalogue build's check of the words (cmake/check_terms.awk with
# po/terms.txt): the real catalogue passes; a banned word, a part named in
# one language only are told apart.
set -u
src=$(cd "$(dirname "$0")/../.." && pwd)
awk=$(command -v mawk || command -v awk)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$awk" -f "$src/cmake/check_terms.awk" "$src/po/terms.txt" "$src/po/en.po" \
    2>"$dir/real.err" || fail "the catalogue breaks po/terms.txt: $(cat "$dir/real.err")"

# entry <msgid> <msgstr>: one text of the catalogue.
entry() {
    printf 'msgid "%s"\nmsgstr "%s"\n\n' "$1" "$2" >>"$dir/t.po"
}
# check <what> <expected status> <expected text or ""> then the entries.
check() {
    local what=$1 status=$2 expected=$3
    local got=0
    "$awk" -f "$src/cmake/check_terms.awk" "$src/po/terms.txt" "$dir/t.po" \
        2>"$dir/t.err" || got=$?
    [ "$got" = "$status" ] || fail "$what: status $got, expected $status ($(cat "$dir/t.err"))"
    [ -z "$expected" ] || grep -qF -- "$expected" "$dir/t.err" ||
        fail "$what: no \"$expected\" in: $(cat "$dir/t.err")"
    rm -f "$dir/t.po"
}

entry "Обработчик сна завёл часы." "The sleep hook set the clock."
entry "Компьютер проснется в " "The computer will wake up at "
entry "2-Cпящий режим; Пр-Запуск плейлиста" "Double-click: hibernate; right-click: play the playlist"
check "terms in both languages and the given texts" 0 ""

entry "Крючок сна завёл часы." "The sleep hook set the clock."
check "a banned word" 1 "«Крючок»: write «Обработчик сна»"

entry "Из гибернации он проснётся." "It will wake from standby."
check "hibernation in Russian only" 1 "in one language only"

entry "Время передаётся обработчику сна." "The time reaches the hook."
check "the sleep hook in Russian only" 1 "in one language only"

entry "Из сна он проснётся." "It will wake from hibernation."
check "hibernation in English only" 1 "in one language only"

entry "Компьютер не проснется." "The computer will not wake."
check "ё left out" 1 "write проснётся"

[ "$failures" = 0 ] && echo PASS
exit $((failures > 0))
