#!/usr/bin/env bash
# Runs every Windows test program of a build under Wine: usage tools/wine-test.sh BUILD_DIR.
#
# A test program is any file named *_test.exe under BUILD_DIR/tests (one GoogleTest program per
# area, so Wine starts once per area). Each one's output is shown as it runs; at the end the
# GoogleTest summary lines of every program are repeated. Exits non-zero if any program failed,
# crashed or ran longer than TARVELO_TEST_TIMEOUT seconds (default 300).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
export WINE_RUN_TIMEOUT=${TARVELO_TEST_TIMEOUT:-300}
source "$(dirname "$0")/wine-env.sh"

mapfile -t programs < <(find "$build/tests" -name '*_test.exe' -type f 2>/dev/null | sort)
if [ ${#programs[@]} -eq 0 ]; then
    echo "wine-test: no *_test.exe under $build/tests" >&2
    exit 1
fi

# A small file system for the test of a save that fails part-way because the disk is full.
# Mounting needs root; elsewhere that test is skipped.
full_fs="$build/full-fs"
mkdir -p "$full_fs"
if mountpoint -q "$full_fs" || { [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=16k tarvelo-full "$full_fs" 2>/dev/null; }; then
    full_fs_windows=$(realpath "$full_fs")
    export TARVELO_FULL_DIR="Z:${full_fs_windows//\//\\}"
fi

# A folder nobody may write, not even root: a read-only view (bind mount) of a stage folder. The
# service's test copies the program and its sample into the stage and runs it from the view.
# Mounting needs root; elsewhere that part is skipped.
ro_stage="$build/readonly-stage"
ro_view="$build/readonly-program"
mkdir -p "$ro_stage" "$ro_view"
if ! mountpoint -q "$ro_view" && [ "$(id -u)" -eq 0 ] && mount --bind "$ro_stage" "$ro_view" 2>/dev/null; then
    mount -o remount,bind,ro "$ro_view" 2>/dev/null || umount "$ro_view"
fi
if mountpoint -q "$ro_view"; then
    export TARVELO_READONLY_STAGE="Z:$(realpath "$ro_stage" | tr / '\\')"
    export TARVELO_READONLY_PROGRAM="Z:$(realpath "$ro_view" | tr / '\\')"
fi

# A stand-in browser for the tests of links: it writes down the addresses it is asked to open.
# A test points Wine's browser setting at it while it runs.
root=$(realpath "$build")
export TARVELO_TEST_BROWSER="$root/wine-test-browser.sh"
opened="$root/wine-test-opened"
printf '#!/bin/sh\necho "$1" >> "%s"\n' "$opened" >"$TARVELO_TEST_BROWSER"
chmod +x "$TARVELO_TEST_BROWSER"
rm -f "$opened"
export TARVELO_OPENED_ADDRESSES="Z:${opened//\//\\}"

logs="$build/wine-test-logs"
rm -rf "$logs"
mkdir -p "$logs"
wine_env_start

failed=()
passed=0
failures=0
for program in "${programs[@]}"; do
    name=$(basename "$program" .exe)
    log="$logs/$name.log"
    echo "=== $name"
    status=0
    # A program named *_ru_test tests a Russian Windows (ANSI code page 1251): it runs in the
    # Russian locale tools/install-deps.sh makes, from which Wine takes its code pages.
    locale=${LC_ALL:-}
    [[ $name == *_ru_test ]] && locale=ru_RU.UTF-8
    LC_ALL=$locale wine_run "$program" --gtest_color=no 2>&1 | tee "$log" || status=$?
    ok=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$log")
    passed=$((passed + ${ok:-0}))
    count=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:.*/\1/p' "$log")
    # A program that crashed or hung has no failure count of its own: it counts as one. So
    # does one without GoogleTest's summary, even with exit code 0: a program Wine's debugger
    # took over after a crash may end so.
    if [ "$status" -ne 0 ] || [ -n "$count" ] || [ -z "$ok" ]; then
        failures=$((failures + ${count:-1}))
        failed+=("$name (exit code $status$([ -n "$ok" ] || echo ", no summary"))")
    fi
done

wine_env_stop
if mountpoint -q "$full_fs"; then umount "$full_fs" || true; fi
if mountpoint -q "$ro_view"; then umount "$ro_view" || true; fi

echo
echo "=== Summary"
for log in "$logs"/*.log; do
    # GoogleTest's own summary: from the line that says how many ran, to the end.
    sed -nE '/^\[==========\] .* ran\./,$p' "$log" | sed "s/^/$(basename "$log" .log): /"
done
[ ${#failed[@]} -eq 0 ] || printf 'failed: %s\n' "${failed[@]}"
echo "wine: $passed passed, $failures failed"
[ ${#failed[@]} -eq 0 ]
