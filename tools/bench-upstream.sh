#!/usr/bin/env bash
# Pages per second of a team's service with 4 services in front of it (serve --upstream), against
# the team's service asked directly, in the same run: usage
#   tools/bench-upstream.sh SUGGEST_EXE INVENTORY KEYWORDS_TSV WORK_DIR
# KEYWORDS_TSV is the file the inventory was imported from (a header line, then a keyword and a
# tab on each line): the terms asked are its keywords. Each figure is wrk with 4 threads and 32
# connections for 5 s (through the fronts: one wrk of 1 thread and 8 connections at each of the
# 4, side by side, their rates summed). "the same term" is the file's first keyword asked again
# and again, which the fronts answer from their cache; "a new term each time" goes through the
# file's keywords, each thread from a place of its own, so that every request goes through to
# the team's service. Figures only: nothing passes or fails on them.
set -euo pipefail

usage="usage: $0 SUGGEST_EXE INVENTORY KEYWORDS_TSV WORK_DIR"
suggest=${1:?$usage}
db=${2:?$usage}
keywords=${3:?$usage}
work=${4:?$usage}
team_port=18670
front_ports=(18671 18672 18673 18674)
mkdir -p "$work"
pids=()
stop() { for pid in "${pids[@]}"; do kill -TERM "$(cat "$pid")" 2>/dev/null || true; done; }
trap stop EXIT

"$suggest" --db "$db" serve --listen 127.0.0.1:$team_port --codepage 1252 --background \
    --pid-file "$work/team.pid" --log "$work/team.log" >/dev/null
pids+=("$work/team.pid")
for port in "${front_ports[@]}"; do
    "$suggest" serve --upstream http://127.0.0.1:$team_port --listen 127.0.0.1:$port \
        --codepage 1251 --background --pid-file "$work/front-$port.pid" \
        --log "$work/front-$port.log" >/dev/null
    pids+=("$work/front-$port.pid")
done

# The terms, escaped as the program escapes them (in code page 1252, as the fronts serve; the
# file's UTF-8 keywords that are ASCII only, so the bytes are the same).
LC_ALL=C awk -F'\t' 'NR > 1 && $1 !~ /[^ -~]/ { print $1; if (++n == 200000) exit }' "$keywords" |
    python3 -c 'import sys, urllib.parse
for line in sys.stdin: print(urllib.parse.quote(line.rstrip("\n"), safe=""))' >"$work/terms.txt"
first=$(head -n 1 "$work/terms.txt")
# A wrk script per starting place: thread N of the wrk with base B starts at B + N * 25000, so
# the 4 threads asking the team directly and the 4 fronts' single threads ask the same terms.
for base in 0 25000 50000 75000; do
    cat >"$work/new-term-$base.lua" <<LUA
local terms = {}
for line in io.lines("$work/terms.txt") do terms[#terms + 1] = line end
local threads = 0
setup = function(thread) threads = threads + 1; thread:set("at", $base + threads * 25000) end
request = function()
    at = at + 1
    return wrk.format("GET", "/d/searchinventory/suggestion/?term=" .. terms[at % #terms + 1])
end
LUA
done

rate() { awk '/Requests\/sec/ {print $2} /Non-2xx|Socket errors/ {print "ERRORS:" $0 > "/dev/stderr"}'; }
target="/d/searchinventory/suggestion/?term=$first"
script() { [ "$1" = same ] || echo "-s $work/new-term-$2.lua"; }
for kind in same new; do
    if [ $kind = same ]; then label="the same term"; else label="a new term each time"; fi
    # shellcheck disable=SC2046 # the script's option is two words or none
    direct=$(wrk -t4 -c32 -d5s $(script $kind 0) "http://127.0.0.1:$team_port$target" | rate)
    base=0
    for port in "${front_ports[@]}"; do
        # shellcheck disable=SC2046
        wrk -t1 -c8 -d5s $(script $kind $base) "http://127.0.0.1:$port$target" | rate \
            >"$work/front-$port.rate" &
        base=$((base + 25000))
    done
    wait
    fronts=$(cat "$work"/front-*.rate | awk '{s += $1} END {printf "%.2f", s}')
    printf 'upstream: %-22s team asked directly %10s pages/s, through 4 fronts %10s pages/s: %s x\n' \
        "$label" "$direct" "$fronts" "$(awk -v f="$fronts" -v d="$direct" 'BEGIN {printf "%.2f", f / d}')"
done
