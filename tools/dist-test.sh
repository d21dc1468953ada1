#!/usr/bin/env bash
# Tests the Windows release package: usage tools/dist-test.sh NATIVE_BUILD WINDOWS_BUILD WORDNET_TSV DIST_DIR
#
#   1. The same sources give the same zip: the two executables are linked again and the package
#      made again; its bytes must not change.
#   2. As a user meets it: the zip unpacked into a fresh folder and a fresh Wine prefix, then
#      dist_e2e.exe (tests/app/DistEndToEnd.cpp) starts the service as README.txt says, and the
#      package's tarvelo.exe must show the rows the service's `query` gives.
set -euo pipefail

native=${1:?usage: $0 NATIVE_BUILD WINDOWS_BUILD WORDNET_TSV DIST_DIR}
windows=${2:?}
tsv=${3:?}
dist=${4:?}
cd "$(dirname "$0")/.."

zip=$(ls "$dist"/Tarvelo-*-win64.zip)
before=$(sha256sum <"$zip")
rm -f "$windows/app/tarvelo.exe" "$windows/service/tarvelo-suggest.exe"
ninja -C "$windows" --quiet tarvelo tarvelo-suggest dist_e2e
tools/dist.sh "$native" "$windows" "$tsv" "$dist" >/dev/null
if [ "$(sha256sum <"$zip")" != "$before" ]; then
    echo "test-dist: made again from the same sources, $zip differs" >&2
    exit 1
fi
echo "test-dist: $zip is the same byte for byte when made again ($(du -h "$zip" | cut -f1))"

fresh=$(realpath "$dist")/fresh
rm -rf "$fresh"
mkdir -p "$fresh/unpacked"
python3 -m zipfile -e "$zip" "$fresh/unpacked"
folder=$(ls -d "$fresh/unpacked"/Tarvelo-*)
export WINE_ENV_PREFIX="$fresh/prefix"
export WINE_RUN_TIMEOUT=${TARVELO_TEST_TIMEOUT:-300}
source tools/wine-env.sh
wine_env_start
status=0
TARVELO_DIST_DIR="$folder" wine_run "$windows/tests/app/dist_e2e.exe" --gtest_color=no || status=$?
wine_env_stop
rm -rf "$fresh"
[ $status -eq 0 ] && echo "test-dist: 1 passed, 0 failed" || echo "test-dist: 0 passed, 1 failed"
exit $status
