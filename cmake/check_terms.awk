# Checks the words of the program's texts against po/terms.txt: a banned
# word, or a part named in one language of an entry and not in the other,
# fails the build with the text and what to write. Arguments: the terms
# file and the catalogue (po/en.po). mawk reads bytes, so every match is exact.
function flush() {
    if (part == "str" && id != "") {
        check(id, str)
    }
    id = ""; str = ""; part = ""
}
function unquote(s) {
    sub(/^"/, "", s); sub(/"$/, "", s)
    return s
}
function check(id, str,    i) {
    if (id in given)
        return
    for (i = 1; i <= banned_n; ++i)
        if (index(id, banned_word[i]) || index(str, banned_word[i]))
            fail(id, "«" banned_word[i] "»: write " banned_use[i])
    for (i = 1; i <= pair_n; ++i)
        if (hasAny(id, pair_ru[i]) != (index(tolower(str), pair_en[i]) > 0))
            fail(id, "names «" pair_ru[i] "» / “" pair_en[i] "” in one language only: \"" str "\"")
}
function hasAny(text, forms,    n, i, list) {
    n = split(forms, list, "|")
    for (i = 1; i <= n; ++i)
        if (index(text, list[i]))
            return 1
    return 0
}
function fail(id, why) {
    printf "po/en.po: \"%s\"\n    %s\n", id, why > "/dev/stderr"
    failed = 1
}
BEGIN { FS = "\t" }
FILENAME == ARGV[1] {
    if ($1 == "pair") { pair_ru[++pair_n] = $2; pair_en[pair_n] = $3 }
    else if ($1 == "banned") { banned_word[++banned_n] = $2; banned_use[banned_n] = $3 }
    else if ($1 == "given") given[$2] = 1
    next
}
FNR == 1 { flush() }
/^#/ { if (part == "str") flush(); next }
/^msgid / { if (part == "str") flush(); part = "id"; id = unquote(substr($0, 7)); next }
/^msgstr / { part = "str"; str = unquote(substr($0, 8)); next }
/^"/ { if (part == "id") id = id unquote($0); else if (part == "str") str = str unquote($0); next }
/^[ \t]*$/ { if (part == "str") flush() }
END {
    flush()
    if (failed)
        print "The words of these texts break po/terms.txt." > "/dev/stderr"
    exit failed
}
