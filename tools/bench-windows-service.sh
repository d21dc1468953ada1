#!/usr/bin/env bash
# The Windows service under Wine against the native service, on the same 1,000,000-keyword
# inventory, in one run: usage tools/bench-windows-service.sh NATIVE_BUILD WINDOWS_BUILD BENCH_DIR
#
# BENCH_DIR holds the inventory and keyword file make bench-service generated (bench.db,
# keywords-1m.tsv). Each server in turn serves bench.db on loopback; wrk measures
#   - the lookup's latency over HTTP, p50 and p99, for three term shapes (single common words,
#     rare words, three-word terms; 20 terms each, one connection, 3 s);
#   - pages per second (2 threads, 32 connections, 5 s, keep-alive) for a common word.
# The figures are printed with the Windows service's ratio to the native one. Nothing fails on
# a time.
set -euo pipefail

native=${1:?usage: $0 NATIVE_BUILD WINDOWS_BUILD BENCH_DIR}
windows=${2:?}
dir=$(realpath "${3:?}")
cd "$(dirname "$0")/.."
[ -f "$dir/bench.db" ] && [ -f "$dir/keywords-1m.tsv" ] || {
    echo "bench-windows-service: no $dir/bench.db: run make bench-service first" >&2
    exit 1
}
listen=127.0.0.1:18636
work="$dir/windows-service"
rm -rf "$work"
mkdir -p "$work"

# The terms, as the bench's generator makes its words, and three-word terms from its keywords.
python3 - "$dir/keywords-1m.tsv" "$work" <<'PY'
import sys
tsv, work = sys.argv[1:]
syllables = "ka lo mi ne ru sa ti vo ze pa do ge hu ja be co fi la mo nu".split()
def word(i):
    n, w = i + 20, ""
    while n > 0:
        w += syllables[n % 20]
        n //= 20
    return w
three = []
with open(tsv, encoding="utf-8") as f:
    next(f)
    for line in f:
        words = line.split("\t")[0].split(" ")
        if len(words) == 4 and len(three) < 20:
            three.append(" ".join(words[:3]))
shapes = {"common": [word(i) for i in range(20)],
          "rare": [word(40000 - 1 - i * 7) for i in range(20)],
          "three-word": three}
for name, terms in shapes.items():
    paths = ['"/d/searchinventory/suggestion/?term=%s"' % t.replace(" ", "%20") for t in terms]
    with open("%s/%s.lua" % (work, name), "w") as out:
        out.write("local paths = {%s}\nlocal i = 0\n" % ", ".join(paths))
        out.write("request = function()\n  i = i % #paths + 1\n  return wrk.format(\"GET\", paths[i])\nend\n")
PY

# Prints "p50 p99" in microseconds of wrk's latency distribution.
latency() {
    wrk -t1 -c1 -d3s --latency -s "$work/$1.lua" "http://$listen" | awk '
        function us(v) { if (v ~ /us$/) return v + 0; if (v ~ /ms$/) return v * 1000; return v * 1e6 }
        $1 == "50%" { p50 = us($2) } $1 == "99%" { p99 = us($2) }
        /Non-2xx|Socket errors/ { print "ERRORS: " $0 > "/dev/stderr" }
        END { printf "%.0f %.0f\n", p50, p99 }'
}
pages() {
    wrk -t2 -c32 -d5s "http://$listen/d/searchinventory/suggestion/?term=kalo" |
        awk '/Requests\/sec/ { print $2 } /Non-2xx|Socket errors/ { print "ERRORS: " $0 > "/dev/stderr" }'
}
measure() { # SIDE: writes SIDE.figures
    for shape in common rare three-word; do
        echo "$shape $(latency $shape)"
    done >"$work/$1.figures"
    echo "pages $(pages)" >>"$work/$1.figures"
}

"$native/service/tarvelo-suggest" --db "$dir/bench.db" serve --listen $listen --background \
    --pid-file "$work/native.pid" --log "$work/native.log" >/dev/null
measure native
kill -TERM "$(cat "$work/native.pid")"
for i in $(seq 50); do [ -e "$work/native.pid" ] || break; sleep 0.1; done

export WINE_RUN_TIMEOUT=600
source tools/wine-env.sh
wine_env_start
exe="$windows/service/tarvelo-suggest.exe"
wine_run "$exe" --db "Z:${dir//\//\\}\\bench.db" serve --listen $listen --background \
    --pid-file "Z:${work//\//\\}\\windows.pid" --log "Z:${work//\//\\}\\windows.log" >/dev/null
measure windows
wine_run "$exe" stop --pid-file "Z:${work//\//\\}\\windows.pid" || true
wine_env_stop

echo "Windows service under Wine against the native service, same 1,000,000-keyword inventory"
printf '%-12s %12s %12s %12s %12s %9s %9s\n' "lookup (us)" "native p50" "native p99" \
    "Wine p50" "Wine p99" "p50 x" "p99 x"
join "$work/native.figures" "$work/windows.figures" | while read -r shape n50 n99 w50 w99; do
    if [ "$shape" = pages ]; then
        printf 'pages/s (kalo, wrk 2 threads, 32 connections, keep-alive): native %s, Wine %s, Wine / native %.2f x\n' \
            "$n50" "$n99" "$(awk -v w="$n99" -v n="$n50" 'BEGIN { print w / n }')"
    else
        awk -v s="$shape" -v a="$n50" -v b="$n99" -v c="$w50" -v d="$w99" \
            'BEGIN { printf "%-12s %12.0f %12.0f %12.0f %12.0f %8.2fx %8.2fx\n", s, a, b, c, d, c / a, d / b }'
    fi
done
