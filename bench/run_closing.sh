#!/usr/bin/env bash
# Builds (Release, in build-bench) and runs the closing benchmark on both
# engines: the embedded store and a throwaway PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh postgresql
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
[ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target bench_closing
source scripts/throwaway-pg.sh
TESSELLA_BENCH_PG_HOST="$pgdir" TESSELLA_BENCH_PG_PORT="$port" ./build-bench/bench/bench_closing "$@"
