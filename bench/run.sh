#!/usr/bin/env bash
# Builds and runs one benchmark on both engines: the embedded store and a
# throwaway PostgreSQL server.
# Usage: bash bench/run.sh NAME [args]  (NAME of bench/bench_NAME.cpp, e.g.
# bigresult, posting, salesquery, dailymail, overview, statement; args go to
# the benchmark, usually its row or ticket count)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ ! -f "bench/bench_$1.cpp" ]; then
  echo "usage: bash bench/run.sh NAME [args], NAME one of:" \
    $(ls bench/bench_*.cpp | sed 's|bench/bench_||; s|\.cpp$||') >&2
  exit 2
fi
name=$1
shift
bash scripts/setup.sh postgresql
bash scripts/build.sh "bench_$name"
source scripts/throwaway-pg.sh
TESSELLA_BENCH_PG_HOST="$pgdir" TESSELLA_BENCH_PG_PORT="$port" "./build/bench/bench_$name" "$@"
