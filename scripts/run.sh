#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments are
# handed to the program ("-l" logon and "-p" password log on without the dialog).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVRELL_RUN_BUILD_DIR:-$root/build-run}"

bash "$root/scripts/install-deps.sh"

# A build of the program alone, apart from the test build in ./build.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTAVRELL_BUILD_TESTS=OFF -DTAVRELL_BUILD_BENCH=OFF
cmake --build "$build" --target tavrell --parallel "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "tavrell is built at $build/apps/tavrell/tavrell, but there is no display to show it on." >&2
  echo "Run this command from a desktop session (or set DISPLAY)." >&2
  exit 1
fi

exec "$build/apps/tavrell/tavrell" "$@"
