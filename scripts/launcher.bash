# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers that scripts/install and scripts/uninstall share for the
# launcher (.desktop) files. Sourced, not run.

# A string value of a launcher key: backslashes doubled.
desktop_string() {
    printf '%s' "${1//\\/\\\\}"
}

# The Exec value that starts the program at $1: quoted when the path holds a
# character the launcher format reserves, "%" doubled.
desktop_exec() {
    local p=$1
    local reserved='[[:space:]"'"'"'\\><~|&;$*?#()`]'
    if [[ $p =~ $reserved ]]; then
        p=${p//\\/\\\\}
        p=${p//\"/\\\"}
        p=${p//\`/\\\`}
        p=${p//\$/\\\$}
        p="\"$p\""
    fi
    p=${p//%/%%}
    desktop_string "$p"
}

# Exit status 0 when the launcher file $1 starts the program at $2.
launcher_is_for() {
    [ -f "$1" ] && grep -qxF -- "Exec=$(desktop_exec "$2")" "$1"
}
