#!/usr/bin/env bash
# The Debian package against a clean Debian 12 root (packaging/debian-root, which scripts/test
# runs before the suite so that apt finds every dependency in the root's cache):
#   lintian     lintian finds no error in the package
#   root        apt installs it, its udev rule is the one the build generated, the installed
#               program prints its version and runs its demo, and purging it leaves none of
#               its files behind
# Runs inside the suite's private network namespace; the program in the root also runs in a
# PID namespace of its own.
#   debian-package-test.sh lintian|root BUILD_DIR
set -euo pipefail
what=$1
build=$(realpath "$2")
root=${VANTREL_DEBIAN_ROOT:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-deb.XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
source_dir=$(dirname "$0")/../..
deb=$("$source_dir/packaging/build-deb" "$build" "$work/package")
echo "package: $deb"

if [ "$what" = lintian ]; then
  lintian --fail-on error --tag-display-limit 0 "$deb"
  exit 0
fi

if [ -z "$root" ]; then
  echo "no Debian root given (VANTREL_DEBIAN_ROOT; scripts/test prepares one)"
  exit 77
fi
[ -e "$root/.complete" ] || { echo "FAIL: $root is not a prepared Debian root"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "needs root for chroot, mount and dpkg"; exit 77; }

# The cached root stays as it is: the test works on an overlay of it, in a mount namespace of
# its own.
mkdir -p "$work/upper" "$work/overlay" "$work/root"
cp "$deb" "$work/vantrel.deb"
cp "$build/packaging/70-vantrel.rules" "$work/expected.rules"
cp "$(dirname "$0")/in-root.sh" "$work/in-root.sh"
exec unshare -m --propagation private bash -c '
  set -euo pipefail
  root=$1 work=$2
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/upper,workdir=$work/overlay" "$work/root"
  mount --rbind /dev "$work/root/dev"
  mkdir -p "$work/root/tmp/test"
  cp "$work/vantrel.deb" "$work/expected.rules" "$work/in-root.sh" "$work/root/tmp/test/"
  unshare -p -f --kill-child --mount-proc="$work/root/proc" chroot "$work/root" bash /tmp/test/in-root.sh
' bash "$root" "$work"
