#!/usr/bin/env bash
# Builds the program (the program alone: scripts/test.sh builds the tests)
# and starts it in the shop folder (default: ./shop, or $TESSELLA_HOME) on
# the store its settings name: the embedded file, or the PostgreSQL server
# store. The first run creates the store and prints the
# administrator's initial password once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh tessella
shop="${TESSELLA_HOME:-$PWD/shop}"
mkdir -p "$shop/data/backup"
# Files the program expects in its folder; an existing copy is never replaced.
cp -rn resources/shop/. "$shop/"
# The program itself knows where its store is, on either backend.
./build/tessella --home "$shop" --ensure-db
exec ./build/tessella --home "$shop"
