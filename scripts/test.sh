#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL server and a
# print scheduler of its own, and runs every test with ctest, offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
# What only the tests need: the servers they start and the readers that
# check what the program wrote.
bash scripts/setup.sh postgresql sqlite3 cups printer-driver-cups-pdf poppler-utils python3-openpyxl
bash scripts/build.sh
source scripts/throwaway-pg.sh
source scripts/throwaway-cups.sh
trap 'stop_cups; stop_pg' EXIT

export TESSELLA_TEST_PG_HOST="$pgdir" TESSELLA_TEST_PG_PORT="$port" QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
