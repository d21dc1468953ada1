#!/usr/bin/env bash
# Opens a Windows program under Wine in the project's prefix and returns when it ends, leaving no
# Wine process behind: usage tools/run.sh EXE. The program appears on the display DISPLAY names;
# without DISPLAY it runs on a virtual display of its own, where nobody sees it (Ctrl-C ends it).
set -euo pipefail

exe=${1:?usage: $0 EXE}
source "$(dirname "$0")/wine-env.sh"

if [ -n "${DISPLAY:-}" ]; then
    export WINE_ENV_DISPLAY=keep
fi
wine_env_start
if [ "${WINE_ENV_DISPLAY:-}" != keep ]; then
    echo "run: DISPLAY is not set, so $(basename "$exe") runs on a virtual display ($DISPLAY," \
        "Xvfb) that nothing shows. Set DISPLAY to see it; press Ctrl-C to end it." >&2
fi
wine_run "$exe"
