#!/usr/bin/env bash
# Installs what is needed, builds, starts a throwaway PostgreSQL server and a
# print scheduler of its own, and runs every test with ctest, offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
source scripts/throwaway-pg.sh
source scripts/throwaway-cups.sh
trap 'stop_cups; stop_pg' EXIT

export TESSELLA_TEST_PG_HOST="$pgdir" TESSELLA_TEST_PG_PORT="$port" QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
