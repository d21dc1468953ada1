#!/usr/bin/env bash
# The installer's figures: usage tools/bench-installer.sh DIST_DIR.
#
# Its size against the zip's, and the time from a silent install (`setup.exe /S`) to the first
# page the installed service serves, against the same for the zip: unpacked, then its service
# installed as README.txt says. Both in one fresh Wine prefix, each uninstalled before the next
# run, three runs each (the median is shown). Nothing here passes or fails on a time.
set -euo pipefail

dist=$(realpath "${1:?usage: $0 DIST_DIR}")
cd "$(dirname "$0")/.."
zip=$(ls "$dist"/Tarvelo-*-win64.zip)
setup=$(ls "$dist"/Tarvelo-*-setup.exe)
page='http://127.0.0.1:8631/d/searchinventory/suggestion/?term=coffee'
work="$dist/bench"
rm -rf "$work"
mkdir -p "$work"
export WINE_ENV_PREFIX="$work/prefix"
source tools/wine-env.sh
wine_env_start

now() { date +%s.%N; }
# Waits (bounded, 30 s) until the service serves a page; prints the seconds since $1.
first_page() {
    python3 - "$1" "$page" <<'PY'
import sys, time, urllib.request
start, page = float(sys.argv[1]), sys.argv[2]
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
while time.time() - start < 30:
    try:
        if opener.open(page, timeout=1).status == 200:
            print(f"{time.time() - start:.3f}")
            sys.exit(0)
    except OSError:
        time.sleep(0.01)
sys.exit("bench-installer: no page served within 30 s")
PY
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

zipTimes=()
setupTimes=()
for run in 1 2 3; do
    start=$(now)
    rm -rf "$work/unpacked"
    python3 -m zipfile -e "$zip" "$work/unpacked"
    folder=$(ls -d "$work/unpacked"/Tarvelo-*)
    wine "$folder/tarvelo-suggest.exe" --db "Z:${folder//\//\\}\\sample\\wordnet.db" install \
        >/dev/null
    zipTimes+=("$(first_page "$start")")
    wine "$folder/tarvelo-suggest.exe" uninstall >/dev/null

    start=$(now)
    wine "$setup" /S
    setupTimes+=("$(first_page "$start")")
    # In place (_?=), so it ends when it is done; then its own file is removed too.
    installed=$(wine cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')\\Programs\\Tarvelo
    wine "$installed\\uninstall.exe" /S _?="$installed"
    rm -rf "$(winepath -u "$installed" 2>/dev/null)"
done
wine_env_stop
rm -rf "$work"

zipBytes=$(stat -c %s "$zip")
setupBytes=$(stat -c %s "$setup")
awk -v s="$setupBytes" -v z="$zipBytes" 'BEGIN {
    printf "installer: size %.1f MB, the zip %.1f MB: installer / zip = %.2f x\n", s / 1e6, z / 1e6, s / z }'
awk -v s="$(median "${setupTimes[@]}")" -v z="$(median "${zipTimes[@]}")" 'BEGIN {
    printf "installer: silent install to first page %.2f s; zip unpacked and installed to first page %.2f s: installer / zip = %.2f x (median of 3)\n", s, z, s / z }'
