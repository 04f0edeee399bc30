#!/usr/bin/env bash
# Installs every Debian package the project needs to build and run, and the
# packages named as arguments (scripts/test.sh names what only tests need).
# Idempotent: when everything is present it does nothing and prints nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6svg6
  libsqlcipher-dev sqlcipher
  libpq-dev
  fonts-wqy-microhei
  xdg-utils
  libxlsxwriter-dev zlib1g-dev libcurl4-openssl-dev qtkeychain-qt6-dev libzint-dev
  libssl-dev
  qt6-charts-dev libqt6opengl6-dev
  libcpp-httplib-dev libsodium-dev
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
