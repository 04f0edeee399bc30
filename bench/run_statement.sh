#!/usr/bin/env bash
# Builds and runs the statement benchmark on both engines: the embedded
# store and a throwaway PostgreSQL server. Usage: bench/run_statement.sh [rows]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh postgresql
bash scripts/build.sh bench_statement
source scripts/throwaway-pg.sh
TESSELLA_BENCH_PG_HOST="$pgdir" TESSELLA_BENCH_PG_PORT="$port" ./build/bench/bench_statement "$@"
