#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: initdb in a temporary folder,
# run as the postgres user, listening on 127.0.0.1 only and on a Unix-domain
# socket in a folder of its own. Sourced by test.sh.

pg_test_server_start() {
  local bindir
  bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -z "$bindir" ]; then
    echo "PostgreSQL server binaries not found" >&2
    return 1
  fi
  PG_TEST_DIR="$(mktemp -d /tmp/tavrell-pg.XXXXXX)"
  chmod 755 "$PG_TEST_DIR"
  local runas=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$PG_TEST_DIR"
    runas=(runuser -u postgres --)
  fi
  # The tests reach the server through the socket: over loopback TCP the
  # network stack cost the server a good part of its time in a test run. The
  # few tests of what the program does with a server's address use TCP.
  local socket_dir="$PG_TEST_DIR/socket"
  mkdir -m 755 "$socket_dir"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$socket_dir"
  fi
  # A free port, so two runs on one machine do not meet.
  PG_TEST_PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
  # Without its closing sync: the server lives as long as the run, with fsync off.
  "${runas[@]}" "$bindir/initdb" -D "$PG_TEST_DIR/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync >/dev/null
  "${runas[@]}" "$bindir/pg_ctl" -D "$PG_TEST_DIR/data" -l "$PG_TEST_DIR/log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $PG_TEST_PORT -c unix_socket_directories=$socket_dir -c fsync=off -c max_connections=200" \
    start >/dev/null
  # The office schema's text columns compare without regard to case through
  # citext; made once here so that parallel tests do not race to create it.
  "${runas[@]}" "$bindir/psql" -h "$socket_dir" -p "$PG_TEST_PORT" -U postgres -d postgres -q \
    -c "CREATE EXTENSION IF NOT EXISTS citext SCHEMA public" >/dev/null
  # The count of each schema's structural changes, by which the tests' lent
  # office is known to be unchanged.
  "${runas[@]}" "$bindir/psql" -h "$socket_dir" -p "$PG_TEST_PORT" -U postgres -d postgres -q -v ON_ERROR_STOP=1 \
    -f - <"$(dirname "${BASH_SOURCE[0]}")/pg-test-ddl-log.sql" >/dev/null
  PG_TEST_BINDIR="$bindir"
  PG_TEST_RUNAS=("${runas[@]}")
  export TAVRELL_TEST_PG="$socket_dir $PG_TEST_PORT postgres postgres"
  export TAVRELL_TEST_PG_TCP="127.0.0.1 $PG_TEST_PORT postgres postgres"
  echo "PostgreSQL test server on 127.0.0.1:$PG_TEST_PORT and in $socket_dir"
}

pg_test_server_stop() {
  if [ -n "${PG_TEST_DIR:-}" ] && [ -d "$PG_TEST_DIR" ]; then
    "${PG_TEST_RUNAS[@]}" "$PG_TEST_BINDIR/pg_ctl" -D "$PG_TEST_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PG_TEST_DIR"
  fi
}
