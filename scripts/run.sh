#!/usr/bin/env bash
# Builds the program and starts it on the embedded store in the shop folder
# (default: ./shop, or $TESSELLA_HOME). The first run creates the store and
# prints the administrator's initial password once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
shop="${TESSELLA_HOME:-$PWD/shop}"
mkdir -p "$shop/data/backup"
# Files the program expects in its folder; an existing copy is never replaced.
cp -rn resources/shop/. "$shop/"
if [ ! -f "$shop/data/ledgora.mdb" ]; then
  ./build/tessella --home "$shop" --init-db
fi
exec ./build/tessella --home "$shop"
