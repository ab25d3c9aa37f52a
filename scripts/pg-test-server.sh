#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server tests: started on a local port as the unprivileged user
# "postgres", with an empty database holding nothing but what the tests create.
#   scripts/pg-test-server.sh start   → prints the connection line for PIAOANTONG_TEST_PG
#   scripts/pg-test-server.sh stop
# PIAOANTONG_PG_LC_MESSAGES names the language of the server's messages (a locale the machine has).
set -euo pipefail
dir=${PIAOANTONG_PG_DIR:-/tmp/piaoantong-pg}
port=${PIAOANTONG_PG_PORT:-54329}
messages=${PIAOANTONG_PG_LC_MESSAGES:-C}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] || { echo "pg-test-server: PostgreSQL is not installed" >&2; exit 1; }

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "${1:-}" in
start)
  if [ ! -f "$dir/PG_VERSION" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    [ "$(id -u)" -ne 0 ] || chown postgres: "$dir"
    as_postgres "$bin/initdb" -D "$dir" -U postgres --auth=trust --encoding=UTF8 --locale=C >/dev/null
  fi
  # A cluster left running by an interrupted run is stopped first, so each run starts from a known state.
  if as_postgres "$bin/pg_ctl" -D "$dir" status >/dev/null 2>&1; then
    as_postgres "$bin/pg_ctl" -D "$dir" -m fast -w stop >/dev/null
  fi
  # A throwaway cluster need not survive a power cut: without fsync the tests' many small commits are quick.
  as_postgres "$bin/pg_ctl" -D "$dir" \
    -o "-p $port -k /tmp -c listen_addresses=127.0.0.1 -c lc_messages=$messages -c fsync=off" \
    -w -l "$dir/server.log" start >/dev/null
  as_postgres "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -q \
    -c "set client_min_messages = warning" -c "drop database if exists piaoantong_test" \
    -c "create database piaoantong_test encoding 'UTF8' template template0 locale 'C'" >/dev/null
  echo "127.0.0.1:$port piaoantong_test postgres"
  ;;
stop)
  as_postgres "$bin/pg_ctl" -D "$dir" -m fast -w stop >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop" >&2; exit 2
  ;;
esac
