#!/usr/bin/env bash
# Builds one benchmark in Release (build-bench/) and runs it on both engines:
# the embedded store and a throwaway PostgreSQL server.
# Usage: bash bench/run.sh NAME [args]  (NAME of bench/bench_NAME.cpp, e.g.
# bigresult, posting, salesquery, saleswindow, dailymail, overview, statement,
# backup, startup; args go to the benchmark, usually its row or ticket count)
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
# Paths relative to the checkout let ccache reuse objects between clones.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
[ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)" --target "bench_$name" >/dev/null
source scripts/throwaway-pg.sh
TESSELLA_BENCH_PG_HOST="$pgdir" TESSELLA_BENCH_PG_PORT="$port" "./build-bench/bench/bench_$name" "$@"
