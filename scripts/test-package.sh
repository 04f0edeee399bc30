#!/usr/bin/env bash
# Builds the Debian package and checks it the way a shop gets it: lintian on
# the file, then, in a fresh minimal Debian 12 root (debootstrap), apt installs
# it from the file alone and packaging/check-installed.sh checks the installed
# program, its desktop entry, man page, timers and its removal.
# As root, with Debian's mirror reachable; takes several minutes, so it is a
# command of its own and not part of scripts/test.sh.
# The login window's screenshot is left in build-release/package-test/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "test-package.sh: run it as root (debootstrap, chroot)" >&2; exit 2; }
bash scripts/setup.sh lintian debootstrap appstream

deb=$(bash scripts/package.sh | tail -n 1)
echo "== lintian $deb"
lintian --fail-on error "$deb"
echo "== appstreamcli validate-tree: the metadata, its reverse-DNS id and the desktop entry it names"
tree=$(mktemp -d)
dpkg-deb -x "$deb" "$tree"
appstreamcli validate-tree --no-net "$tree" || { rm -rf "$tree"; exit 1; }
[ -f "$tree/usr/share/metainfo/org.tessella.Tessella.metainfo.xml" ] || { echo "no metadata under its id" >&2; exit 1; }
rm -rf "$tree"
echo "== no maintainer scripts: dpkg alone installs the files"
extra=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -vxE '\./|\./control|\./md5sums' || true)
[ -z "$extra" ] || { echo "unexpected control files: $extra" >&2; exit 1; }

# The base root is made once and shared with ../shared/tools/fresh-debian;
# every run works on a copy of it.
work=/var/tmp/fresh-debian
base=$work/root
if [ ! -x $base/bin/bash ]; then
  echo "== debootstrap of a minimal Debian 12 into $base (once)"
  mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  mkdir -p $work
  debootstrap --variant=minbase bookworm $base "${mirror:-http://deb.debian.org/debian}" >$work/debootstrap.log 2>&1 \
    || { echo "debootstrap failed: $work/debootstrap.log" >&2; rm -rf $base; exit 2; }
fi
run=$(mktemp -d $work/package-test.XXXXXX)
cleanup() {
  umount -R "$run/dev" 2>/dev/null || true
  umount "$run/proc" "$run/sys" 2>/dev/null || true
  # Never remove a root that still has the machine's /dev mounted in it.
  if [ -z "$(findmnt -rn -o TARGET | grep -F "$run/" || true)" ]; then
    [ -n "${KEEP:-}" ] || rm -rf "$run"
  else
    echo "left $run: still mounted" >&2
  fi
}
trap cleanup EXIT
cp -a $base/. "$run/"
cp /etc/resolv.conf "$run/etc/resolv.conf" 2>/dev/null || true
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$run/etc/apt/sources.list.d/" && rm -f "$run/etc/apt/sources.list"
fi
cp "$deb" packaging/check-installed.sh "$run/tmp/"
mount -t proc proc "$run/proc"
mount --rbind /dev "$run/dev"
mount -t sysfs sys "$run/sys"

echo "== in a fresh Debian 12: install from the file and check"
set +e
chroot "$run" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  bash /tmp/check-installed.sh "/tmp/$(basename "$deb")"
rc=$?
set -e
mkdir -p build-release/package-test
cp "$run"/tmp/shots/*.png build-release/package-test/ 2>/dev/null || true
ls build-release/package-test/*.png 2>/dev/null | sed 's/^/screenshot: /'
[ $rc -eq 0 ] && echo "test-package.sh: all checks passed" || echo "test-package.sh: FAILED (exit $rc)"
exit $rc
