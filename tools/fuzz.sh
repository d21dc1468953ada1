#!/usr/bin/env bash
# Runs the suggestion page fuzz target for a bounded time: usage tools/fuzz.sh FUZZ_BUILD_DIR SECONDS.
#
# The checked-in seeds (tests/lookup/fuzz-corpus) are copied into a corpus kept in the build
# tree, which grows from run to run; the repository is never written to. A crash, a sanitizer
# report or a broken invariant fails the run and leaves the input in FUZZ_BUILD_DIR/fuzz-artifacts.
set -euo pipefail

build=${1:?usage: $0 FUZZ_BUILD_DIR SECONDS}
seconds=${2:?usage: $0 FUZZ_BUILD_DIR SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
fuzzer="$build/tests/lookup/fuzz_suggestions"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"

if [ ! -x "$fuzzer" ]; then
    echo "fuzz: $fuzzer is not built (make fuzz-build)" >&2
    exit 1
fi
mkdir -p "$corpus" "$artifacts"
cp "$root"/tests/lookup/fuzz-corpus/* "$corpus/"

# Pages over 200 cells need about 10 KB; the rest of the buffer's 100000 bytes adds nothing new.
echo "fuzz: fuzz_suggestions for $seconds s"
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=32768 \
    -dict="$root/tests/lookup/suggestions.dict" -artifact_prefix="$artifacts/" \
    -print_final_stats=1 "$corpus" 2>"$build/fuzz.log" || {
    tail -n 60 "$build/fuzz.log" >&2
    echo "fuzz: failed; the input is in $artifacts" >&2
    exit 1
}
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/fuzz.log" || true
echo "fuzz: no crash, corpus of $(find "$corpus" -type f | wc -l) inputs"
