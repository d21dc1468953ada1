#!/usr/bin/env bash
# Runs a command (the test suites) and fails if it left desktop menu entries, desktop files or
# menus in the home directory that name this checkout: Wine's menu builder, run in a test
# prefix, would copy the installer's Start menu entries there, pointing at prefixes deleted
# since. Usage: tools/home-untouched.sh COMMAND...
#
# Only files naming this checkout count: other programs (and other checkouts' test runs) may
# write there at the same time.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
places=("$HOME/.local/share/applications" "$HOME/Desktop" "$HOME/.config/menus"
        "$HOME/.local/share/desktop-directories")

# The entries and menus name the prefix (in the checkout); the icons only the programs.
ours() {
    local place
    {
        for place in "${places[@]}"; do
            [ -d "$place" ] && grep -rlsF -- "$root" "$place"
        done
        [ -d "$HOME/.local/share/icons" ] &&
            find "$HOME/.local/share/icons" -iname '*tarvelo*' -type f
    } 2>/dev/null | sort
}

before=$(ours)
"$@"
status=$?
after=$(ours)
left=$(comm -13 <(echo "$before") <(echo "$after") | sed '/^$/d')
if [ -n "$left" ]; then
    echo "home-untouched: the tests left these files in the home directory:" >&2
    echo "$left" >&2
    exit 1
fi
[ $status -ne 0 ] || echo "home-untouched: the tests left nothing of this checkout in the home directory's menus"
exit $status
