#!/usr/bin/env bash
# Builds the Debian package dist/tessella_<version>_amd64.deb from a Release
# build in build-release/ (CPack's DEB generator; the package's library
# dependencies are found by dpkg-shlibdeps). Install it with
#   apt install ./dist/tessella_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# The same commit gives the same dates in the man page, metadata and changelog.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
export SOURCE_DATE_EPOCH
# Debian's hardening flags: stack protector, fortified calls, read-only relocations.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
# Only what the package holds (not the benchmarks).
cmake --build build-release -j "$(nproc)" --target tessella tessella_packagefiles
rm -f build-release/tessella_*.deb
(cd build-release && cpack -G DEB >/dev/null)
mkdir -p dist
deb=$(ls build-release/tessella_*_amd64.deb)
mv "$deb" dist/
echo "dist/$(basename "$deb")"
