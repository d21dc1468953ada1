#!/usr/bin/env bash
# Tests the Windows release package: usage tools/dist-test.sh NATIVE_BUILD WINDOWS_BUILD WORDNET_TSV DIST_DIR
#
#   1. The same sources give the same zip and the same installer: the two executables are linked
#      again and the package made again; the bytes of neither may change.
#   2. As a user meets the zip: unpacked into a fresh folder and a fresh Wine prefix, then
#      dist_e2e.exe (tests/app/DistEndToEnd.cpp) starts the service as README.txt says, and the
#      package's tarvelo.exe must show the rows the service's `query` gives.
#   3. As a user meets the installer: in another fresh prefix, installer_e2e.exe
#      (tests/app/InstallerEndToEnd.cpp) installs it silently, checks what it leaves and the
#      installed program searching, installs it again over that copy, and uninstalls it.
set -euo pipefail

native=${1:?usage: $0 NATIVE_BUILD WINDOWS_BUILD WORDNET_TSV DIST_DIR}
windows=${2:?}
tsv=${3:?}
dist=${4:?}
cd "$(dirname "$0")/.."

zip=$(ls "$dist"/Tarvelo-*-win64.zip)
setup=$(ls "$dist"/Tarvelo-*-setup.exe)
before=$(sha256sum "$zip" "$setup")
rm -f "$windows/app/tarvelo.exe" "$windows/service/tarvelo-suggest.exe"
ninja -C "$windows" --quiet tarvelo tarvelo-suggest dist_e2e installer_e2e
tools/dist.sh "$native" "$windows" "$tsv" "$dist" >/dev/null
if [ "$(sha256sum "$zip" "$setup")" != "$before" ]; then
    echo "test-dist: made again from the same sources, the package differs:" >&2
    diff <(echo "$before") <(sha256sum "$zip" "$setup") >&2
    exit 1
fi
for made in "$zip" "$setup"; do
    echo "test-dist: $made is the same byte for byte when made again ($(du -h "$made" | cut -f1))"
done

fresh=$(realpath "$dist")/fresh
export WINE_RUN_TIMEOUT=${TARVELO_TEST_TIMEOUT:-300}
export WINE_ENV_PREFIX="$fresh/prefix"
source tools/wine-env.sh
passed=0
failed=0
# Runs one Windows test program in a fresh Wine prefix of its own.
run_fresh() {
    wine_env_start
    if wine_run "$@" --gtest_color=no; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    wine_env_stop
    rm -rf "$WINE_ENV_PREFIX"
}

rm -rf "$fresh"
mkdir -p "$fresh/unpacked"
python3 -m zipfile -e "$zip" "$fresh/unpacked"
TARVELO_DIST_DIR=$(ls -d "$fresh/unpacked"/Tarvelo-*) run_fresh "$windows/tests/app/dist_e2e.exe"
TARVELO_SETUP=$(realpath "$setup") run_fresh "$windows/tests/app/installer_e2e.exe"
rm -rf "$fresh"
echo "test-dist: $passed passed, $failed failed"
[ $failed -eq 0 ]
