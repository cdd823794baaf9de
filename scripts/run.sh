#!/usr/bin/env bash
# Installs what is missing, builds a program and starts it. The first
# argument may name the program: tavrell (the main program, when none is
# named), admin (the administration) or vornick (database management:
# backup and restore). The remaining arguments are handed
# to the program ("-l" logon and "-p" password log on without the dialog).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVRELL_RUN_BUILD_DIR:-$root/build-run}"

program=tavrell
case "${1:-}" in
  tavrell|admin|vornick) program="$1"; shift ;;
esac

bash "$root/scripts/install-deps.sh"

# A build of the program alone, apart from the test build in ./build, with
# the test build's speed settings (scripts/build-settings.sh): a clean build
# compiles far fewer units, and after a test run most come from the cache.
# shellcheck source=scripts/build-settings.sh
source "$root/scripts/build-settings.sh"
cmake -S "$root" -B "$build" "${tavrell_build_settings[@]}" \
      -DTAVRELL_BUILD_TESTS=OFF -DTAVRELL_BUILD_BENCH=OFF
cmake --build "$build" --target "$program" --parallel "$(nproc)"

# The programs of one installation share one folder (and so the office the
# main program last opened).
binary="$build/apps/tavrell/$program"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "$program is built at $binary, but there is no display to show it on." >&2
  echo "Run this command from a desktop session (or set DISPLAY)." >&2
  exit 1
fi

exec "$binary" "$@"
