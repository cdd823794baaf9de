#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test on both
# database engines: SQLite files and a throw-away PostgreSQL server (on a
# Unix-domain socket and 127.0.0.1) that lives only as long as this script.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVRELL_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"

# The build settings of scripts/build-settings.sh. Benchmarks are not run
# here: their programs are only checked to compile (no code, no links, see
# cmake/BuildSpeed.cmake); measure in a build of your own without
# TAVRELL_BENCH_CHECK_ONLY and TAVRELL_UNOPTIMISED_BENCH. The tests' own code is compiled unoptimised
# (see cmake/BuildSpeed.cmake). Each test executable runs as up to ten
# GoogleTest shards, one for about every fifty of its tests (cmake/Tavrell.cmake),
# rather than one process per test (a build configured without
# TAVRELL_TEST_SHARDS keeps one ctest test per test, for `ctest -R`).
# shellcheck source=scripts/build-settings.sh
source "$root/scripts/build-settings.sh"
cmake -S "$root" -B "$build" "${tavrell_build_settings[@]}" -DTAVRELL_TEST_SHARDS=10 \
  -DTAVRELL_UNOPTIMISED_TESTS=ON -DTAVRELL_UNOPTIMISED_BENCH=ON -DTAVRELL_BENCH_CHECK_ONLY=ON
cmake --build "$build" --parallel "$(nproc)"

# The tests' SQLite offices and other files go to memory when the machine
# has room there: on a disk, every commit of a test waits for its sync, and
# that made up most of the SQLite tests' time. Nothing a test checks depends
# on where its temporary folder is.
test_tmp=""
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] \
   && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 2097152 ]; then
  test_tmp="$(mktemp -d /dev/shm/tavrell-tests.XXXXXX)"
  # As /tmp is: the throw-away database servers run as their own user and
  # make their folders here too.
  chmod 1777 "$test_tmp"
fi

# shellcheck source=scripts/pg-test-server.sh
source "$root/scripts/pg-test-server.sh"
pg_test_server_start
trap 'pg_test_server_stop; [ -z "$test_tmp" ] || rm -rf "$test_tmp"' EXIT
if [ -n "$test_tmp" ]; then
  export TMPDIR="$test_tmp"
fi

export QT_QPA_PLATFORM=offscreen
# The tests see the fonts the install script installs and no other: a face
# that happens to be on one machine cannot change what a test measures.
# shellcheck source=scripts/fonts.sh
source "$root/scripts/fonts.sh"
FONTCONFIG_FILE="$(tavrell_fonts_conf "$build/test-fonts")"
export FONTCONFIG_FILE
# Twice as many shards as cores: a shard spends much of its time waiting on
# the database server, a second connection or a timer, and a small machine
# would otherwise sit half idle.
ctest --test-dir "$build" --output-on-failure --parallel "$(( $(nproc) * 2 ))" --timeout 600
