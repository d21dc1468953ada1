#!/usr/bin/env bash
# Pages per second of a team's service with 4 services in front of it (serve --upstream), against
# the team's service asked directly, in the same run: usage
#   tools/bench-upstream.sh SUGGEST_EXE INVENTORY WORK_DIR
# Each figure is wrk with 4 threads and 32 connections for 5 s (through the fronts: one wrk of
# 1 thread and 8 connections at each of the 4, side by side, their rates summed). "the same
# term" is one page asked again and again, which the fronts answer from their cache; "a new
# term each time" is never the same page twice, so every request goes through to the team's
# service. Figures only: nothing passes or fails on them.
set -euo pipefail

suggest=${1:?usage: $0 SUGGEST_EXE INVENTORY WORK_DIR}
db=${2:?usage: $0 SUGGEST_EXE INVENTORY WORK_DIR}
work=${3:?usage: $0 SUGGEST_EXE INVENTORY WORK_DIR}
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

# A wrk script that asks for a new term each time: "kalo" and a number of this thread's own.
cat >"$work/new-term.lua" <<'LUA'
local n = 0
local id = 0
setup = function(thread) id = id + 1; thread:set("prefix", "kalo" .. id .. "x") end
request = function()
    n = n + 1
    return wrk.format("GET", "/d/searchinventory/suggestion/?term=" .. prefix .. n)
end
LUA

rate() { awk '/Requests\/sec/ {print $2} /Non-2xx|Socket errors/ {print "ERRORS:" $0 > "/dev/stderr"}'; }
target='/d/searchinventory/suggestion/?term=kalo'
for kind in same new; do
    if [ $kind = same ]; then script=(); label="the same term"; else
        script=(-s "$work/new-term.lua"); label="a new term each time"; fi
    direct=$(wrk -t4 -c32 -d5s "${script[@]}" "http://127.0.0.1:$team_port$target" | rate)
    for port in "${front_ports[@]}"; do
        wrk -t1 -c8 -d5s "${script[@]}" "http://127.0.0.1:$port$target" | rate >"$work/front-$port.rate" &
    done
    wait
    fronts=$(cat "$work"/front-*.rate | awk '{s += $1} END {printf "%.2f", s}')
    printf 'upstream: %-22s team asked directly %10s pages/s, through 4 fronts %10s pages/s: %s x\n' \
        "$label" "$direct" "$fronts" "$(awk -v f="$fronts" -v d="$direct" 'BEGIN {printf "%.2f", f / d}')"
done
