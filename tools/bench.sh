#!/usr/bin/env bash
# Runs every benchmark and prints its figures: usage tools/bench.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR.
#
# Native benchmarks are the executables named *_bench under NATIVE_BUILD_DIR/tests; Windows ones
# are the programs named *_bench.exe under WINDOWS_BUILD_DIR/tests, run under Wine. Then the
# service's benchmark, if the Makefile has a bench-service target, and on its inventory the
# Windows service under Wine against the native one. Benchmarks report ratios to a
# baseline of the same run; nothing here passes or fails on a time.
set -euo pipefail

native=${1:?usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}
windows=${2:?usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}
cd "$(dirname "$0")/.."
source tools/wine-env.sh

mapfile -t benches < <(find "$native/tests" -name '*_bench' -type f -executable 2>/dev/null | sort)
for bench in "${benches[@]}"; do
    echo "=== $(basename "$bench")"
    "$bench"
done

mapfile -t benches < <(find "$windows/tests" -name '*_bench.exe' -type f 2>/dev/null | sort)
if [ ${#benches[@]} -gt 0 ]; then
    export WINE_RUN_TIMEOUT=${TARVELO_BENCH_TIMEOUT:-600}
    wine_env_start
    for bench in "${benches[@]}"; do
        echo "=== $(basename "$bench" .exe)"
        wine_run "$bench"
    done
    wine_env_stop
fi

if make -n bench-service >/dev/null 2>&1; then
    echo "=== bench-service"
    make --no-print-directory bench-service
    echo "=== bench-windows-service"
    tools/bench-windows-service.sh "$native" "$windows" build/bench
fi
