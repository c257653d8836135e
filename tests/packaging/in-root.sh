#!/bin/bash
# Runs inside the Debian 12 root (see debian-package-test.sh), in private network and PID
# namespaces. No network: apt installs from the root's cache only (it has nothing else to reach).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8
cd /tmp/test
fail() { echo "FAIL: $*"; exit 1; }

find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /var/cache -o -path /var/lib/apt \
  -o -path /var/lib/dpkg -o -path /var/log -o -path /run \) -prune -o -print | sort >before.txt

apt-get install -y -q /tmp/test/vantrel.deb >apt-install.log 2>&1 \
  || { cat apt-install.log; fail "apt could not install the package"; }
depends=$(dpkg-query -W -f='${Depends}' vantrel)
echo "Depends: $depends"
case "$depends" in *libqt6widgets6*) ;; *) fail "Depends does not name the Qt libraries: $depends" ;; esac

cmp /usr/lib/udev/rules.d/70-vantrel.rules expected.rules || fail "the installed udev rule is not the generated one"
for f in /usr/bin/vantrel /usr/bin/vantrel-client /usr/bin/vantrel-updater /usr/libexec/vantrel/vantrel-sim-window; do
  [ -x "$f" ] || fail "$f is missing"
done
for f in /usr/share/applications/vantrel.desktop /usr/share/metainfo/com.morvane.Vantrel.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/vantrel.svg /usr/share/vantrel/SONDREL.lua \
  /usr/share/vantrel/vantrel-bms-bridge.exe /usr/share/doc/vantrel/copyright /usr/share/doc/vantrel/joystick.md; do
  [ -f "$f" ] || fail "$f is missing"
done

version=$(vantrel --version)
echo "$version"
case "$version" in "Vantrel v"*) ;; *) fail "vantrel --version printed: $version" ;; esac

# The demo as a user would start it, until every status row is up and the simulator stand-in's
# aircraft has arrived.
mkdir -p -m 700 /tmp/test/home
HOME=/tmp/test/home XDG_CONFIG_HOME=/tmp/test/home/.config XDG_RUNTIME_DIR=/tmp/test/home \
  vantrel --headless --demo >demo.log 2>&1 &
program=$!
for _ in $(seq 600); do
  grep -q '^PLANE ' demo.log && grep -q '^STATUS 9 ' demo.log && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
grep -q '^STATUS 9 ' demo.log && grep -q '^PLANE ' demo.log || { cat demo.log; fail "the demo did not fly"; }
kill -TERM "$program"
rc=0
wait "$program" || rc=$?
[ "$rc" -eq 0 ] || { cat demo.log; fail "the demo ended with $rc on SIGTERM"; }
echo "demo: $(grep -c '^STATUS ' demo.log) status lines, $(grep '^PLANE ' demo.log | head -1)"

dpkg -L vantrel | sort >package-files.txt
apt-get purge -y -q vantrel >apt-purge.log 2>&1 || { cat apt-purge.log; fail "apt could not remove the package"; }
left=""
while read -r f; do
  [ -e "$f" ] && [ ! -d "$f" ] && left="$left $f"
done <package-files.txt
[ -z "$left" ] || fail "left behind after purge:$left"
dpkg-query -W -f='${Status}' vantrel 2>/dev/null | grep -q installed && fail "still installed"
# Nothing new outside what apt installed as dependencies and the user's own files (in /tmp).
find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /var/cache -o -path /var/lib/apt \
  -o -path /var/lib/dpkg -o -path /var/log -o -path /run \) -prune -o -print | sort >after.txt
comm -13 before.txt after.txt | grep -E 'vantrel|Vantrel|morvane|Morvane' && fail "files of the program left behind"
echo "installed, ran and removed cleanly"
