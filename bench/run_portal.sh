#!/usr/bin/env bash
# Builds the merchants' web pages benchmark in a Release build of its own
# (build-bench) and runs it on both engines: the embedded store and a
# throwaway PostgreSQL server. Usage: bench/run_portal.sh [rows]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh postgresql openssl
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
[ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target bench_portal
source scripts/throwaway-pg.sh
TESSELLA_BENCH_PG_HOST="$pgdir" TESSELLA_BENCH_PG_PORT="$port" ./build-bench/bench/bench_portal "$@"
