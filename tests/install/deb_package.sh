#!/usr/bin/env bash
# cpack -G DEB makes a Debian package of the program, its help pair and its
# manual page under /usr, depending on the libraries the program links; the
# program unpacked from it runs.
#
#   deb_package.sh <build dir> <source dir>
set -euo pipefail
export LC_ALL=C
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=$(readlink -f "$1")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

cpack -G DEB -B "$tmp/package" --config "$build/CPackConfig.cmake" > "$tmp/cpack.txt" 2>&1 ||
  fail "cpack failed: $(cat "$tmp/cpack.txt")"
debs=("$tmp"/package/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || fail "the build has no project version"
[[ $(dpkg-deb -f "$deb" Package) == koram ]] || fail "the package is not named koram"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
  fail "package version $(dpkg-deb -f "$deb" Version), project version $version"
[[ $(basename "$deb") == "koram_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "the package file is named $(basename "$deb")"
# Each library the program needs comes with a dependency on its package.
depends=$(dpkg-deb -f "$deb" Depends)
arch=$(dpkg --print-architecture)
sonames=$(objdump -p "$build/koram" | awk '$1 == "NEEDED" { print $2 }')
grep -q '^libncursesw' <<< "$sonames" || fail "the program does not link ncursesw: $sonames"
for soname in $sonames; do
  owner=$(dpkg -S "*/$soname" 2>/dev/null | sed -n "s/^\([^:]*\):$arch: .*/\1/p" | head -1)
  [[ -n "$owner" ]] || fail "no package of this machine holds $soname"
  sed 's/ *([^)]*)//g; s/, */\n/g' <<< "$depends" | grep -qxF "$owner" ||
    fail "the package does not depend on $owner (for $soname): $depends"
done
# The default F2 viewer is run on the sysop's screen, so it comes with the
# package, and tools/setup.sh installs it for the tests.
sed 's/ *([^)]*)//g; s/, */\n/g' <<< "$depends" | grep -qxF less ||
  fail "the package does not depend on less, the default F2 viewer: $depends"
grep -qE '^[[:space:]]+[^#]*\<less\>' "$2/tools/setup.sh" ||
  fail "tools/setup.sh does not install less"

dpkg-deb -x "$deb" "$tmp/root"
expected="./usr/bin/koram
./usr/share/koram/KORAM.HLP
./usr/share/koram/KORAM.NDX
./usr/share/man/man1/koram.1"
[[ $(installed_files "$tmp/root") == "$expected" ]] ||
  fail "the package holds other files than expected: $(installed_files "$tmp/root")"
[[ $(dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/koram" { print $1 }') == -rwxr-xr-x ]] ||
  fail "the program in the package is not executable for all"

check_usage "$tmp/root/usr/bin/koram"
check_help_found "$tmp/root/usr/bin/koram"
check_manual "$tmp/root/usr/share/man/man1/koram.1" "$tmp/root/usr/bin/koram"
echo "PASS"
