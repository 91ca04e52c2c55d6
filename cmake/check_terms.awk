# Checks the words of the program's texts against po/terms.txt: a banned
# word, or a part named in one language of an entry and not in the other,
# fails the build with the text and what to write. Arguments: the terms
# file, the collected texts with their places (xgettext's output) and the
# catalogue (po/en.po). mawk reads bytes, so every match is exact.
function flush() {
    if (part == "str" && id != "") {
        if (FILENAME == terms_pot) {
            places[id] = places[id] refs
        } else {
            check(id, str)
        }
    }
    id = ""; str = ""; part = ""; refs = ""
}
function unquote(s) {
    sub(/^"/, "", s); sub(/"$/, "", s)
    return s
}
function pendingOnly(id,    n, i, list, file, all) {
    if (!(id in places) || places[id] == "")
        return 0
    n = split(places[id], list, " ")
    all = 0
    for (i = 1; i <= n; ++i) {
        file = list[i]
        sub(/:[0-9]+$/, "", file)
        if (!isPending(file))
            return 0
        all = 1
    }
    return all
}
# The build names the files by their full paths.
function isPending(file,    p) {
    for (p in pending)
        if (file == p || substr(file, length(file) - length(p)) == "/" p)
            return 1
    return 0
}
function check(id, str,    i) {
    if (id in given || pendingOnly(id))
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
    else if ($1 == "pending") pending[$2] = 1
    next
}
FNR == 1 { flush(); terms_pot = ARGV[2] }
/^#: / { if (part == "str") flush(); refs = refs " " substr($0, 4); next }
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
