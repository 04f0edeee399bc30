#!/usr/bin/env bash
# Builds and runs the daily sales mail benchmark on both engines: the embedded
# store and a throwaway PostgreSQL server. Usage: bench/run_dailymail.sh [rows]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh postgresql
bash scripts/build.sh bench_dailymail
source scripts/throwaway-pg.sh
TESSELLA_BENCH_PG_HOST="$pgdir" TESSELLA_BENCH_PG_PORT="$port" ./build/bench/bench_dailymail "$@"
