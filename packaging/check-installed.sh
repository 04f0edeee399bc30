#!/usr/bin/env bash
# Run as root inside a fresh minimal Debian 12 root by scripts/test-package.sh:
# installs the package from the file alone with apt, checks what a shop gets
# and removes it again. The first failed check ends the run with status 1.
# Screenshots go to /tmp/shots.
set -euo pipefail
deb=${1:?usage: check-installed.sh PACKAGE.deb}
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=600 -y -qq)

check() { echo "-- $*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }
shop_home=/home/shop
# The shop's account, as a desktop session would start its programs.
as_shop() {
  runuser -u shop -- env -i HOME=$shop_home USER=shop LOGNAME=shop LANG=C.UTF-8 PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR=/tmp/runtime-shop "$@"
}

check "apt installs the package from the file alone, with the libraries it needs"
"${apt[@]}" update >/dev/null
"${apt[@]}" install "$deb" >/tmp/install.log 2>&1 || { tail -n 30 /tmp/install.log; fail "apt install $deb"; }
dpkg-query -L tessella >/tmp/tessella.files

check "tessella --version answers the package's version"
want=$(dpkg-query -W -f='${Version}' tessella)
got=$(tessella --version)
[ "$got" = "$want" ] || fail "--version said '$got', the package is $want"

useradd --create-home --shell /bin/bash shop
install -d -o shop -m 700 /tmp/runtime-shop

check "tessella --home DIR --init-db makes a store"
out=$(as_shop tessella --home $shop_home/trial --init-db) || fail "--init-db: $out"
[ -s $shop_home/trial/data/ledgora.mdb ] || fail "--init-db made no store file"
grep -q "管理员 admin 的初始密码" <<<"$out" || fail "--init-db printed no initial password: $out"
grep -q "数据库密码 (只显示这一次" <<<"$out" || fail "--init-db printed no passphrase of its own: $out"
[ "$(stat -c %a $shop_home/trial/tessella.ini)" = 600 ] || fail "tessella.ini, which holds the passphrase, is not 0600"

check "the tools of the remaining checks install (after the package, so they lent it nothing)"
"${apt[@]}" install --no-install-recommends xvfb xauth x11-utils imagemagick desktop-file-utils man-db systemd \
  >/tmp/tools.log 2>&1 || { tail -n 30 /tmp/tools.log; fail "installing the test tools"; }

check "the desktop entry validates"
entry=/usr/share/applications/org.tessella.Tessella.desktop
desktop-file-validate $entry || fail "desktop-file-validate $entry"
grep -qx 'Name=寄卖格子铺管理系统' $entry || fail "the entry has not the Chinese name"

check "the man page renders without a warning and names every option of --help"
man --warnings -l /usr/share/man/man1/tessella.1.gz >/tmp/man.txt 2>/tmp/man.err || fail "man -l: $(cat /tmp/man.err)"
[ ! -s /tmp/man.err ] || fail "man -l warned: $(cat /tmp/man.err)"
options=$(QT_QPA_PLATFORM=offscreen tessella --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "tessella --help listed no options"
for option in $options; do
  grep -q -- "$option" /tmp/man.txt || fail "the man page does not name $option"
done

check "the started program reaches its login window in ~/Tessella, with Chinese text"
# As the desktop's menu starts it: the entry's command, from the root folder.
command=$(sed -n 's/^Exec=//p' $entry)
fc-match -f '%{family}\n' 'WenQuanYi Micro Hei' | grep -q 'WenQuanYi Micro Hei' || fail "no WenQuanYi Micro Hei font"
mkdir -p /tmp/shots && chmod 777 /tmp/shots
# Starts the program as the menu does, waits for the windows titled as the
# arguments after the screenshot's name, takes the screenshot and ends it.
cat >/tmp/desktop-start.sh <<EOF
shot=\$1; shift
cd /
$command >>/tmp/shots/program.log 2>&1 &
program=\$!
# Top-level windows by their UTF-8 titles.
titles() {
  for w in \$(xwininfo -root -children | awk '/^ +0x/ {print \$1}'); do
    xprop -id "\$w" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
  done
}
for i in \$(seq 60); do
  titles >/tmp/shots/\$shot.txt
  all=yes
  for t in "\$@"; do grep -qx "\$t" /tmp/shots/\$shot.txt || all=no; done
  [ \$all = yes ] && break
  sleep 1
done
sleep 2
import -window root /tmp/shots/\$shot.png
titles >/tmp/shots/\$shot.txt
kill \$program
wait \$program 2>/dev/null || true
EOF
# The first start makes the folder and the store and shows the administrator's
# password over the login window; a later start shows the login alone.
as_shop xvfb-run -a -s "-screen 0 1280x1024x24" bash /tmp/desktop-start.sh first-start 系统登陆 系统提示
grep -qx '系统登陆' /tmp/shots/first-start.txt \
  || fail "no login window (windows: $(tr '\n' ' ' </tmp/shots/first-start.txt)); log: $(cat /tmp/shots/program.log)"
grep -qx '系统提示' /tmp/shots/first-start.txt || fail "no notice of the new store's password over the login"
as_shop xvfb-run -a -s "-screen 0 1280x1024x24" bash /tmp/desktop-start.sh login 系统登陆
grep -qx '系统登陆' /tmp/shots/login.txt || fail "no login window at the second start"
! grep -qx '系统提示' /tmp/shots/login.txt || fail "the second start showed the notice again"
for shot in first-start login; do
  colours=$(convert /tmp/shots/$shot.png -format %k info:)
  [ "$colours" -gt 16 ] || fail "the screenshot $shot.png is nearly blank ($colours colours)"
done
for f in default.jpg help/使用帮助.html data/ledgora.mdb; do
  [ -s "$shop_home/Tessella/$f" ] || fail "the first start did not make ~/Tessella/$f"
done
[ -d $shop_home/Tessella/data/backup ] || fail "the first start did not make ~/Tessella/data/backup"
[ "$(stat -c %U $shop_home/Tessella/default.jpg)" = shop ] || fail "~/Tessella/default.jpg is not the shop's"

check "the timers are listed by systemctl --user list-unit-files, disabled, and verify"
as_shop systemctl --user list-unit-files 'tessella-*' >/tmp/units.txt || fail "systemctl --user list-unit-files"
for timer in tessella-daily-mail.timer tessella-backup.timer; do
  grep -qE "^$timer +disabled" /tmp/units.txt || fail "$timer is not listed disabled: $(cat /tmp/units.txt)"
done
for unit in tessella-daily-mail.service tessella-daily-mail.timer tessella-backup.service tessella-backup.timer; do
  out=$(as_shop systemd-analyze --user verify /usr/lib/systemd/user/$unit 2>&1) || fail "$unit does not verify: $out"
done
as_shop systemctl --user enable tessella-backup.timer >/dev/null 2>&1
[ "$(as_shop systemctl --user is-enabled tessella-backup.timer)" = enabled ] || fail "enabling the backup timer"
as_shop systemctl --user disable tessella-backup.timer >/dev/null 2>&1

check "the backup service's command, run as the service runs it, backs the store up"
exec_start=$(sed -n 's/^ExecStart=//p' /usr/lib/systemd/user/tessella-backup.service | sed "s|%h|$shop_home|g")
(cd $shop_home/Tessella && as_shop $exec_start) || fail "$exec_start"
ls $shop_home/Tessella/data/backup/* >/dev/null 2>&1 || fail "no file in ~/Tessella/data/backup"

check "apt remove leaves no file of the package behind, and the shop's data stays"
"${apt[@]}" remove tessella >/tmp/remove.log 2>&1 || { tail -n 20 /tmp/remove.log; fail "apt remove"; }
left=""
while read -r path; do
  [ -e "$path" ] && [ ! -d "$path" ] && left+=" $path"
done </tmp/tessella.files
for dir in /usr/share/tessella /usr/share/doc/tessella; do
  [ -e $dir ] && left+=" $dir"
done
stray=$(find / -xdev -name '*tessella*' -not -path '/home/*' -not -path '/tmp/*' -not -path '/proc/*' \
  -not -path '/var/lib/dpkg/*' 2>/dev/null || true)
[ -z "$left$stray" ] || fail "left behind:$left $stray"
for f in Tessella/data/ledgora.mdb trial/data/ledgora.mdb; do
  [ -s $shop_home/$f ] || fail "the shop's $f went with the package"
done
echo "all package checks passed"
