#!/usr/bin/env bash
# The Windows service in front of a team's service (serve --upstream), under Wine: usage
#   tools/wine-upstream-test.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
# A native team service on an inventory of its own (three Cyrillic keywords), on 127.0.0.1:18760
# in UTF-8, then the Windows test program upstream_e2e.exe in the Russian locale (code page
# 1251): it starts tarvelo-suggest.exe --upstream on the program's port and searches in the
# real tarvelo.exe. Wine cannot wait on Unix programs, so this script starts and stops the team
# service around it.
set -euo pipefail

native=${1:?usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}
windows=${2:?usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}
export WINE_RUN_TIMEOUT=${TARVELO_TEST_TIMEOUT:-300}
source "$(dirname "$0")/wine-env.sh"

suggest=$native/service/tarvelo-suggest
work=$(realpath "$windows")/upstream-e2e
rm -rf "$work"
mkdir -p "$work"
printf 'Keyword\tCount\n\xd1\x87\xd0\xb0\xd0\xb9\t700\n' >"$work/team.tsv"                 # чай
printf '\xd0\xb7\xd0\xb5\xd0\xbb\xd0\xb5\xd0\xbd\xd1\x8b\xd0\xb9 \xd1\x87\xd0\xb0\xd0\xb9\t400\n' >>"$work/team.tsv" # зеленый чай
printf '\xd1\x87\xd0\xb0\xd0\xb9 \xd1\x81 \xd0\xbc\xd1\x8f\xd1\x82\xd0\xbe\xd0\xb9\t200\n' >>"$work/team.tsv"       # чай с мятой
"$suggest" --db "$work/team.db" import --no-progress "$work/team.tsv" >/dev/null
"$suggest" --db "$work/team.db" serve --listen 127.0.0.1:18760 --codepage UTF-8 --background \
    --pid-file "$work/team.pid" --log "$work/team.log" >/dev/null

status=0
wine_env_start
TARVELO_TEAM_URL=http://127.0.0.1:18760 LC_ALL=ru_RU.UTF-8 \
    wine_run "$windows/tests/service/upstream_e2e.exe" --gtest_color=no 2>&1 | tee "$work/e2e.log" ||
    status=$?
wine_env_stop
kill -TERM "$(cat "$work/team.pid")" 2>/dev/null || true
grep -q '^\[  PASSED  \] 1 test' "$work/e2e.log" || status=1
echo "wine upstream: $([ $status -eq 0 ] && echo passed || echo "failed (exit code $status)")"
exit $status
