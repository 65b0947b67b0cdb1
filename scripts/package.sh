#!/usr/bin/env bash
# Builds the Debian package <build>/packages/kestrom_<version>_amd64.deb with
# CPack from the install rules (dist/Install.cmake) and checks it with lintian.
#
#   scripts/package.sh          build the package, run lintian (errors fail)
#   scripts/package.sh --try    also, as root: install it with apt into a
#                               throwaway Debian 12 root (debootstrap, cached in
#                               <build>/try-root.base), run the statement
#                               application headless there as a plain user,
#                               and remove the package again, checking that
#                               none of its files is left
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
try=${1:-}
"$top/scripts/setup.sh" --tests
# Configure again: setup may just have installed help2man.
[ -f "$build/build.ninja" ] && cmake "$build" >/dev/null
"$top/scripts/build.sh" --target statement_app KXPlay5 kxpack kxreport kxconvert kxmigrate KestromVarnel kx_icons kx_changelog kx_man_pages
rm -rf "$build/packages"
(cd "$build" && cpack --config CPackConfig.cmake >/dev/null)
deb=$(ls "$build"/packages/*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb --field "$deb" Depends | sed 's/^/  Depends: /'
echo "== lintian"
lintian --fail-on error "$deb"
echo "lintian: no errors"

[ "$try" = --try ] || exit 0
[ "$(id -u)" -eq 0 ] || { echo "package.sh: --try needs root (chroot, mount)" >&2; exit 1; }
base="$build/try-root.base"
root="$build/try-root"
if [ ! -f "$base/etc/debian_version" ]; then
  echo "== making a Debian 12 root in $base (debootstrap)"
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "${KX_DEBIAN_MIRROR:-http://deb.debian.org/debian}" >"$build/debootstrap.log"
fi
rm -rf "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
cp "$deb" "$root/tmp/"
echo "== apt install ./$(basename "$deb") in the throwaway root"
in_root apt-get update -qq
in_root apt-get install -y -qq "/tmp/$(basename "$deb")" >"$build/try-install.log"
in_root dpkg -L kestrom | sort >"$build/try-files.txt"
in_root useradd -m statement
echo "== penwick-demo --demo as a plain user, from the installed files"
in_root su statement -c 'HOME=/home/statement penwick-demo --demo'
for f in PenwickDEMO StatementDetailsDEMO StatementDetailsCntndDEMO; do
  [ -s "$root/home/statement/.local/share/penwick-demo/demo/$f.pdf" ] ||
    { echo "package.sh: $f.pdf was not written" >&2; exit 1; }
done
for p in KXPlay5 kxpack kxreport kxconvert kxmigrate penwick-demo; do in_root "$p" --version; done
echo "== apt purge"
in_root apt-get purge -y -qq kestrom >/dev/null
left=0
while read -r f; do
  if [ -f "$root$f" ] || [ -L "$root$f" ]; then echo "left behind: $f" >&2; left=1; fi
done <"$build/try-files.txt"
[ "$left" -eq 0 ] || exit 1
echo "package.sh: installed, ran the statement application headless and removed cleanly"
