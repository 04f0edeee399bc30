#!/usr/bin/env bash
# Configures and builds the program and its tests in build/ (Ninja, ccache).
# Targets given as arguments are built alone (e.g. one test while working on it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Paths relative to the checkout let ccache reuse objects between clones.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build -j "$(nproc)" --target "$@"
else
  cmake --build build -j "$(nproc)"
fi
