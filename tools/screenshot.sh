#!/usr/bin/env bash
# Writes a PNG of the program's main window after a search: usage tools/screenshot.sh EXE OUT.png.
# On a virtual display of its own: starts the program, searches as a user does (search_as_user
# clicks the keyword field, types TARVELO_SCREENSHOT_KEYWORD, default "coffee", presses Enter,
# waits for the rows and sorts them by clicking the "Similar Keywords" header), then grabs the
# window alone. The suggestion service must be running.
set -euo pipefail

exe=${1:?usage: $0 EXE OUT.png}
out=${2:?usage: $0 EXE OUT.png}
keyword=${TARVELO_SCREENSHOT_KEYWORD:-coffee}
# The driver is built in the same Windows tree as the program.
driver="$(dirname "$exe")/../tests/support/search_as_user.exe"
[ -f "$driver" ] || { echo "screenshot: $driver is missing; build the Windows tree" >&2; exit 1; }

source "$(dirname "$0")/wine-env.sh"
# Always a virtual display of its own, so the picture does not depend on the user's desktop.
unset WINE_ENV_DISPLAY
export WINE_RUN_TIMEOUT=60
wine_env_start

wine_run "$exe" &
wine_run "$driver" "$keyword"
window=$(xdotool search --onlyvisible --name '^Tarvelo$' | head -n 1)
[ -n "$window" ] || { echo "screenshot: no Tarvelo window on $DISPLAY" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
import -window "$window" -strip "$out"
echo "screenshot: wrote $out"
