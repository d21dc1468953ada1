#!/usr/bin/env bash
# Runs every fuzz target for a bounded time each: usage tools/fuzz.sh FUZZ_BUILD_DIR SECONDS.
#
#   fuzz_suggestions     the program's page extraction and request building (tests/lookup)
#   fuzz_search_syntax   the service's reading of a term's search syntax (tests/service)
#
# Each target's checked-in seeds are copied into a corpus kept in the build tree, which grows
# from run to run; the repository is never written to. A crash, a sanitizer report or a broken
# invariant fails the run and leaves the input in FUZZ_BUILD_DIR/fuzz-artifacts/TARGET.
set -euo pipefail

build=${1:?usage: $0 FUZZ_BUILD_DIR SECONDS}
seconds=${2:?usage: $0 FUZZ_BUILD_DIR SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)

# run TARGET BINARY SEEDS DICTIONARY MAX_LEN
run() {
    local target=$1 fuzzer=$2 seeds=$3 dict=$4 maxLen=$5
    local corpus="$build/fuzz-corpus/$target" artifacts="$build/fuzz-artifacts/$target"
    local log="$build/fuzz-$target.log"
    if [ ! -x "$fuzzer" ]; then
        echo "fuzz: $fuzzer is not built (make fuzz-build)" >&2
        exit 1
    fi
    mkdir -p "$corpus" "$artifacts"
    cp "$seeds"/* "$corpus/"
    echo "fuzz: $target for $seconds s"
    "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len="$maxLen" \
        -dict="$dict" -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" 2>"$log" || {
        tail -n 60 "$log" >&2
        echo "fuzz: $target failed; the input is in $artifacts" >&2
        exit 1
    }
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
    echo "fuzz: $target: no crash, corpus of $(find "$corpus" -type f | wc -l) inputs"
}

# Pages over 200 cells need about 10 KB; the rest of the buffer's 100000 bytes adds nothing new.
run fuzz_suggestions "$build/tests/lookup/fuzz_suggestions" "$root/tests/lookup/fuzz-corpus" \
    "$root/tests/lookup/suggestions.dict" 32768
# Terms are at most 200 bytes.
run fuzz_search_syntax "$build/tests/service/fuzz_search_syntax" \
    "$root/tests/service/search-syntax-corpus" "$root/tests/service/search-syntax.dict" 400
