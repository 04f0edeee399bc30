#!/usr/bin/env bash
# Builds one benchmark in Release (build-bench/) and runs it on both engines:
# the embedded store and a throwaway PostgreSQL server.
#   bench/run.sh NAME [arguments]   e.g. bench/run.sh salesquery 1000000
# NAME is the benchmark without its bench_ prefix (bigresult, dailymail,
# overview, posting, salesquery, statement, backup, saleswindow, startup, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?"usage: bench/run.sh NAME [arguments]"}
shift
target=bench_${name#bench_}
bash scripts/setup.sh postgresql
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
[ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)" --target "$target" >/dev/null
source scripts/throwaway-pg.sh
TESSELLA_BENCH_PG_HOST="$pgdir" TESSELLA_BENCH_PG_PORT="$port" "./build-bench/bench/$target" "$@"
