#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests: a primary and a streaming replica of it under one
# folder, reached through a Unix socket in that folder only (no TCP port), so that runs side by
# side never meet.
#
#   tools/pg-cluster.sh start DIR   makes the cluster when DIR has none, starts the primary and
#                                   its replica, and prints the primary's connection URL
#   tools/pg-cluster.sh stop DIR    stops both (a cluster that is not running is no error)
#   tools/pg-cluster.sh url DIR [replica]
#                                   the primary's (or the replica's) connection URL
#
# The primary listens on DIR/socket/.s.PGSQL.5432, the replica on DIR/socket/.s.PGSQL.5433;
# both trust the one role "tarvelo" over the socket. PostgreSQL refuses to run as root: as root,
# the server runs as an ordinary user of a user namespace of its own, whose files are root's
# outside it.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg-cluster: PostgreSQL's server is not installed (Debian postgresql)" >&2; exit 1; }

command=${1:?usage: pg-cluster.sh start|stop|url DIR}
dir=$(realpath -m "${2:?usage: pg-cluster.sh start|stop|url DIR}")
socket=$dir/socket

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        unshare --user --map-user=1000 --map-group=1000 "$@"
    else
        "$@"
    fi
}

url() { # port
    echo "postgresql:///postgres?host=$socket&port=$1&user=tarvelo"
}

start_one() { # data port
    [ -f "$1/postmaster.pid" ] && as_server "$bin/pg_ctl" -D "$1" status >/dev/null 2>&1 && return
    as_server "$bin/pg_ctl" -D "$1" -l "$1.log" -w -t 60 \
        -o "-k $socket -p $2 -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >/dev/null
}

stop_one() { # data
    [ -f "$1/postmaster.pid" ] || return 0
    as_server "$bin/pg_ctl" -D "$1" -w -t 60 -m fast stop >/dev/null 2>&1 || true
}

case $command in
start)
    mkdir -p "$dir" "$socket"
    if [ ! -f "$dir/primary/PG_VERSION" ]; then
        rm -rf "$dir/primary" "$dir/replica"
        as_server "$bin/initdb" -D "$dir/primary" -U tarvelo -A trust -E UTF8 --locale=C \
            --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    start_one "$dir/primary" 5432
    if [ ! -f "$dir/replica/PG_VERSION" ]; then
        rm -rf "$dir/replica"
        as_server "$bin/pg_basebackup" -h "$socket" -p 5432 -U tarvelo -D "$dir/replica" -R \
            -X stream --no-sync >"$dir/basebackup.log" 2>&1 || { cat "$dir/basebackup.log" >&2; exit 1; }
    fi
    start_one "$dir/replica" 5433
    url 5432
    ;;
stop)
    stop_one "$dir/replica"
    stop_one "$dir/primary"
    ;;
url)
    if [ "${3:-}" = replica ]; then url 5433; else url 5432; fi
    ;;
*)
    echo "usage: pg-cluster.sh start|stop|url DIR" >&2
    exit 2
    ;;
esac
