# Turns a gettext catalogue into the rows of a C++ table, one
# {"msgid", "msgstr"}, a translated message; the header, untranslated and
# fuzzy entries are left out. A catalogue's strings are C string literals,
# so they are copied as they are.
function flush() {
    if (id != "\"\"" && id != "" && str != "" && str != "\"\"" && !fuzzy)
        printf "    {%s, %s},\n", id, str
    id = ""; str = ""; part = ""; fuzzy = 0
}
/^#,.*fuzzy/ { if (part == "str") flush(); fuzzy = 1; next }
/^#/ { if (part == "str") flush(); next }
/^msgid / { if (part == "str") flush(); part = "id"; id = substr($0, 7); next }
/^msgstr / { part = "str"; str = substr($0, 8); next }
/^"/ { if (part == "id") id = id " " $0; else if (part == "str") str = str " " $0; next }
/^[ \t]*$/ { if (part == "str") flush() }
END { flush() }
