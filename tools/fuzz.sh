#!/usr/bin/env bash
# Runs the libFuzzer targets, each for a bounded time, side by side (each on a processor of its
# own; their reports are shown in the list's order once all have ended):
#   tools/fuzz.sh FUZZ_BUILD_DIR SECONDS_PER_TARGET [TARGET...]   (no TARGET: all of them)
#
# Each target's checked-in seeds are copied into a corpus of its own in the build tree, which
# grows from run to run; the repository is never written to. A crash, a sanitizer report or a
# broken invariant fails the run and leaves the input in FUZZ_BUILD_DIR/fuzz-artifacts/TARGET.
set -euo pipefail

build=${1:?usage: $0 FUZZ_BUILD_DIR SECONDS_PER_TARGET [TARGET...]}
seconds=${2:?usage: $0 FUZZ_BUILD_DIR SECONDS_PER_TARGET [TARGET...]}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)

# One line per target: its name; its directory, the same in the build tree (the program) and
# in the repository; its seeds and dictionary in that directory; the longest input worth trying.
#   name             directory     seeds                     dictionary              max_len
targets=(
    "fuzz_suggestions   tests/lookup  fuzz-corpus               suggestions.dict        32768"
    "fuzz_export_reader tests/service fuzz/export-reader-corpus fuzz/export-reader.dict 16384"
    "fuzz_keyword_text  tests/service fuzz/keyword-text-corpus  fuzz/keyword-text.dict  1024"
    "fuzz_requests      tests/service fuzz/requests-corpus      fuzz/requests.dict      4096"
    "fuzz_search_syntax tests/service fuzz/search-syntax-corpus fuzz/search-syntax.dict 400"
)
# Why these lengths: pages over 200 cells need about 10 KB (the rest of the program's 100000
# bytes adds nothing new); an export's header search looks at 30 records; keywords and terms
# end at 200 bytes; targets at 2048.

# Fuzzes one target; its report on standard output, and status 1 when it found a fault.
fuzz_target() {
    local name=$1 dir=$2 seeds=$3 dict=$4 maxlen=$5
    local fuzzer="$build/$dir/$name" corpus="$build/fuzz-corpus/$name"
    local artifacts="$build/fuzz-artifacts/$name" log="$build/fuzz-$name.log"
    mkdir -p "$corpus" "$artifacts"
    cp "$root/$dir/$seeds"/* "$corpus/"
    echo "fuzz: $name for $seconds s"
    "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len="$maxlen" \
        -dict="$root/$dir/$dict" -artifact_prefix="$artifacts/" \
        -print_final_stats=1 "$corpus" 2>"$log" || {
        tail -n 60 "$log"
        echo "fuzz: $name failed; the input is in $artifacts"
        return 1
    }
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
    echo "fuzz: $name: no crash, corpus of $(find "$corpus" -type f | wc -l) inputs"
}

wanted=" $* "
names=()
pids=()
for line in "${targets[@]}"; do
    read -r name dir seeds dict maxlen <<<"$line"
    if [ $# -gt 0 ] && [[ "$wanted" != *" $name "* ]]; then
        continue
    fi
    if [ ! -x "$build/$dir/$name" ]; then
        echo "fuzz: $build/$dir/$name is not built (make fuzz-build)" >&2
        exit 1
    fi
    fuzz_target "$name" "$dir" "$seeds" "$dict" "$maxlen" >"$build/fuzz-$name.report" 2>&1 &
    names+=("$name")
    pids+=($!)
done
if [ ${#names[@]} -eq 0 ]; then
    echo "fuzz: no target named $*" >&2
    exit 1
fi
failed=0
for i in "${!names[@]}"; do
    wait "${pids[$i]}" || failed=1
    cat "$build/fuzz-${names[$i]}.report"
done
exit $failed
