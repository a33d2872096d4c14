#!/usr/bin/env bash
# The Debian package on a fresh Debian 12 system, as root: builds it, checks it with lintian, installs it
# with apt, runs each program headless from where it was installed, reads each manual page, purges the
# package and checks that nothing of it is left on disk. Not run by ctest or .ci/run: it needs root and
# apt, and changes the system. Run it on a fresh machine, from the source tree:
#   ../shared/tools/fresh-machine package tests/package/fresh_machine_package.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || { echo "fresh_machine_package: run it as root, on a machine it may change" >&2; exit 2; }

step() { echo "fresh_machine_package: $*"; }
fail() { echo "fresh_machine_package: FAILED: $*" >&2; exit 1; }

step "installing what building the package needs"
./scripts/install-deps --package
step "building the package"
cmake --workflow --preset package >/tmp/package-build.log 2>&1 || { tail -40 /tmp/package-build.log; fail "the build"; }
package=$(ls build/package/dos-pranks_*.deb)
[ "$(echo "$package" | wc -w)" -eq 1 ] || fail "not one package in build/package: $package"

step "lintian $package"
lintian --pedantic "$package" | tee /tmp/lintian.txt || true
grep -q '^E: ' /tmp/lintian.txt && fail "lintian reports errors"

# Every file and folder outside what the system keeps about its packages, its caches and its logs.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /root \
    -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \) -prune -o -print | sort
}
snapshot >/tmp/before.txt

step "apt-get install $package"
apt-get install -y -q "./$package" >/tmp/apt-install.log 2>&1 || { cat /tmp/apt-install.log; fail "apt-get install"; }
grep -E 'newly installed|After this operation' /tmp/apt-install.log || true
dpkg-query -W -f='${Package} ${Version} ${Installed-Size} kB\n' dos-pranks

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
headless() { env PRANKS_HOST=headless PRANKS_SOUND=off PRANKS_TIME=12:00:00 "$@"; }
step "each program headless from the installed path"
[ "$(command -v sdpic)" = /usr/bin/sdpic ] || fail "sdpic is not /usr/bin/sdpic on the PATH"
headless PRANKS_KEYS='Enter Right Right Right Enter Enter Enter Enter Esc Esc Esc' PRANKS_SCREEN_OUT=fakeide.txt \
  /usr/games/fakeide || fail "fakeide"
[ "$(wc -c <__FILE.EXE)" -eq 31 ] || fail "fakeide's compile target wrote no 31-byte __FILE.EXE"
headless PRANKS_KEYS='Enter Right Right Right Enter' PRANKS_SCREEN_OUT=menu.png /usr/games/fakeide || fail "fakeide"
headless PRANKS_SCREEN_OUT=roaches.txt /usr/games/roaches 5 || fail "roaches"
grep -q 'SHUSHERY already lives in your computer' roaches.txt || fail "roaches showed no banner"
headless PRANKS_KEYS=Enter /usr/games/picshow /VGA || fail "picshow /VGA"
headless /usr/games/picshow /VER >picshow-version.txt || fail "picshow /VER"
[ -s picshow-version.txt ] || fail "picshow /VER printed nothing"
sdpic --version || fail "sdpic --version"
sdpic make menu.png menu.exe || fail "sdpic make (libimagequant)"
sdpic info menu.exe || fail "sdpic info"
sdpic unpack menu.exe unpacked.png || fail "sdpic unpack"
headless PRANKS_KEYS=Enter sdpic show /VGA menu.exe || fail "sdpic show (sdpic-show beside sdpic)"

step "each manual page"
for page in /usr/share/man/man6/fakeide.6.gz /usr/share/man/man6/roaches.6.gz /usr/share/man/man6/picshow.6.gz \
  /usr/share/man/man1/sdpic.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/page.txt") || fail "man -l $page"
  [ -z "$warnings" ] || fail "man --warnings -l $page: $warnings"
  echo "$page: $(wc -l <"$work/page.txt") lines"
done
for name in fakeide roaches picshow sdpic sdpic-show; do
  man -w "$name" >/dev/null || fail "man finds no page for $name"
done
cd /
rm -rf "$work"
trap - EXIT

step "apt-get purge dos-pranks"
dpkg-query -L dos-pranks >/tmp/package-files.txt
apt-get purge -y -q dos-pranks >/tmp/apt-purge.log 2>&1 || { cat /tmp/apt-purge.log; fail "apt-get purge"; }
grep -E 'to remove|disk space will be freed' /tmp/apt-purge.log || true
snapshot >/tmp/after.txt
if ! diff /tmp/before.txt /tmp/after.txt; then fail "the system's files differ from before the install (above)"; fi
while read -r path; do
  if [ -e "$path" ] && ! grep -qxF "$path" /tmp/before.txt; then fail "$path is left after the purge"; fi
done </tmp/package-files.txt
if ls /var/lib/dpkg/info/dos-pranks.* 2>/dev/null; then fail "dpkg still keeps files of dos-pranks"; fi
step "passed: installed, ran, read and purged without a trace"
