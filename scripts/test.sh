#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL server and a
# print scheduler of its own, and runs every test with ctest, offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
# What only the tests need: the servers they start (PostgreSQL, a print
# scheduler, a loopback SMTP server with its certificate, a keyring on a
# private D-Bus), the readers that check what the program wrote, and a
# browser driven through WebDriver for the merchants' web pages, and ss to
# read the web service's listening backlog as the kernel reports it.
bash scripts/setup.sh postgresql sqlite3 cups printer-driver-cups-pdf poppler-utils python3-openpyxl \
  python3-aiosmtpd python3-cryptography openssl python3 gnome-keyring dbus zbar-tools \
  chromium chromium-driver python3-selenium iproute2
# TESSELLA_BUILD_TARGETS="tst_a tst_b" builds only those before running.
bash scripts/build.sh ${TESSELLA_BUILD_TARGETS:-}
source scripts/throwaway-pg.sh
source scripts/throwaway-cups.sh
trap 'stop_cups; stop_pg' EXIT

export TESSELLA_TEST_PG_HOST="$pgdir" TESSELLA_TEST_PG_PORT="$port" QT_QPA_PLATFORM=offscreen
cd build
# Every test runs on a private session bus with an unlocked keyring.
export KEYRING_UNLOCK="tessella-test" XDG_DATA_HOME="$(mktemp -d)"
dbus-run-session -- bash -c '
  printf "%s" "$KEYRING_UNLOCK" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  for i in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  exec ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"' ctest "$@"
