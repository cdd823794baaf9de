#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tavrell needs.
# Idempotent: packages already present are left alone, and apt is not touched at all
# when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  libqt6opengl6-dev qt6-svg-dev
  qt6-charts-dev qt6-serialport-dev
  libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsodium-dev libpq-dev qtkeychain-qt6-dev libzip-dev zlib1g-dev libxlsxwriter-dev mdbtools libsqlite3-dev
  postgresql postgresql-contrib
  xvfb xauth
  # The report fonts' faces and the desktop's (scripts/fonts.sh names the
  # same two for the tests' font set).
  fonts-dejavu-core fonts-liberation2
  python3  # the test server's script asks it for a free port
  openssl  # the suites' TLS server makes its certificates with it
  poppler-utils
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
