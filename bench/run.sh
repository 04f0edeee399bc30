#!/usr/bin/env bash
# Builds benchmarks in Release (build-bench/) and runs them on both engines:
# the embedded store and a throwaway PostgreSQL server. Ends with one table of
# every target (benchmark, engine, what, figure, target, ok or MISSED) and
# exits 1 when any target was missed or a benchmark failed.
# Usage: bash bench/run.sh NAME [args]   one benchmark (NAME of
#          bench/bench_NAME.cpp, e.g. bigresult, posting, salesquery, closing)
#        bash bench/run.sh all [args]    every benchmark, one after the other
# The first argument is the rows each one makes (sale lines of its store, or
# of its print or export); without it, each its own default (a million sale
# lines for the stores). TESSELLA_BENCH_BUILD=DIR runs the benchmarks already
# built in that build tree (e.g. build) and builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
names=$(ls bench/bench_*.cpp | sed 's|bench/bench_||; s|\.cpp$||')
if [ $# -lt 1 ] || { [ "$1" != all ] && [ ! -f "bench/bench_$1.cpp" ]; }; then
  echo "usage: bash bench/run.sh NAME|all [args], NAME one of:" $names >&2
  exit 2
fi
[ "$1" = all ] || names=$1
shift
targets=$(for n in $names; do printf 'bench_%s ' "$n"; done)
bash scripts/setup.sh postgresql
if [ -n "${TESSELLA_BENCH_BUILD:-}" ]; then
  build=$TESSELLA_BENCH_BUILD
  for t in $targets; do
    [ -x "$build/bench/$t" ] || { echo "$build/bench/$t is not built" >&2; exit 2; }
  done
else
  build=build-bench
  # Paths relative to the checkout let ccache reuse objects between clones.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  [ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  # shellcheck disable=SC2086 # one target a word
  cmake --build build-bench -j "$(nproc)" --target $targets >/dev/null
fi
source scripts/throwaway-pg.sh
export TESSELLA_BENCH_PG_HOST="$pgdir" TESSELLA_BENCH_PG_PORT="$port"

# Each benchmark prints a line "TARGET<tab>engine<tab>what<tab>figure<tab>
# target<tab>ok|MISSED" per target; they are kept for the table, not shown.
results=$(mktemp /tmp/tessella-bench.XXXXXX)
trap 'rm -f "$results"; stop_pg' EXIT
for t in $targets; do
  echo "== $t $*"
  log=$(mktemp /tmp/tessella-bench-log.XXXXXX)
  set +e
  stdbuf -oL "./$build/bench/$t" "$@" 2>&1 | tee "$log" | grep --line-buffered -v '^TARGET	'
  status=${PIPESTATUS[0]}
  set -e
  # A line without its engine takes the engine of the run it belongs to.
  awk -F'\t' -v name="$t" -v status="$status" '
    /^embedded engine/ { engine = "SQLCipher" }
    /^server \(PostgreSQL\)/ { engine = "PostgreSQL" }
    $1 == "TARGET" {
      print name "\t" ($2 != "" ? $2 : engine) "\t" $3 "\t" $4 "\t" $5 "\t" $6
      if ($6 != "ok") missed = 1
    }
    END { if (status != 0 && !missed) print name "\t-\tended with status " status "\t-\t-\tMISSED" }
  ' "$log" >>"$results"
  rm -f "$log"
done

echo
awk -F'\t' '
  BEGIN { printf "%-18s %-11s %-46s %-22s %-22s %s\n", "benchmark", "engine", "what", "figure", "target", "verdict" }
  { printf "%-18s %-11s %-46s %-22s %-22s %s\n", $1, $2, $3, $4, $5, $6; if ($6 != "ok") missed++ }
  END { if (missed) printf "%d target(s) missed\n", missed; else print "every target met" }
' "$results"
! grep -q '	MISSED$' "$results"
