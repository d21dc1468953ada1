#!/usr/bin/env bash
# Writes PNGs of the program's windows: usage tools/screenshot.sh EXE OUT.png.
# On a virtual display of its own: starts the program, searches as a user does (search_as_user
# clicks the keyword field, types TARVELO_SCREENSHOT_KEYWORD, default "coffee", presses Enter and
# waits for the rows, leaving the pointer on the Search button), then grabs the window alone into
# OUT.png. Then, with header_as_user's real mouse input, OUT-sorted.png after a click on the
# "Similar Keywords" column (the sort arrow), and OUT-drag.png while the "Counter" column is
# dragged onto the left half of "Similar Keywords", with the drag window and the drop marker; the
# drag is dropped afterwards. Last, about.png beside OUT.png: the About box, opened from the
# system menu. The suggestion service must be running.
set -euo pipefail

exe=${1:?usage: $0 EXE OUT.png}
out=${2:?usage: $0 EXE OUT.png}
keyword=${TARVELO_SCREENSHOT_KEYWORD:-coffee}
# The drivers are built in the same Windows tree as the program.
drivers="$(dirname "$exe")/../tests/support"
for driver in search_as_user header_as_user; do
    [ -f "$drivers/$driver.exe" ] ||
        { echo "screenshot: $drivers/$driver.exe is missing; build the Windows tree" >&2; exit 1; }
done

source "$(dirname "$0")/wine-env.sh"
# Always a virtual display of its own, so the picture does not depend on the user's desktop.
unset WINE_ENV_DISPLAY
export WINE_RUN_TIMEOUT=60
wine_env_start

wine_run "$exe" &
wine_run "$drivers/search_as_user.exe" "$keyword"
window=$(xdotool search --onlyvisible --name '^Tarvelo$' | head -n 1)
[ -n "$window" ] || { echo "screenshot: no Tarvelo window on $DISPLAY" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
import -window "$window" -strip "$out"
echo "screenshot: wrote $out"

wine_run "$drivers/header_as_user.exe" sort 1
import -window "$window" -strip "${out%.png}-sorted.png"
echo "screenshot: wrote ${out%.png}-sorted.png"

# The drag window is a window of its own above the dialog: the picture is the screen's area of
# the dialog.
wine_run "$drivers/header_as_user.exe" drag 2 1
geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "${out%.png}-drag.png"
echo "screenshot: wrote ${out%.png}-drag.png"
wine_run "$drivers/header_as_user.exe" drop

# The About box, opened from the system menu, beside it.
about_out="$(dirname "$out")/about.png"
wine_run "$drivers/search_as_user.exe" about
about=$(xdotool search --onlyvisible --name '^About Tarvelo$' | head -n 1)
[ -n "$about" ] || { echo "screenshot: no About box on $DISPLAY" >&2; exit 1; }
import -window "$about" -strip "$about_out"
echo "screenshot: wrote $about_out"
