#!/usr/bin/env bash
# cpack -G DEB makes a Debian package of the program, its help pair, its
# manual page and its documentation under /usr, depending on the libraries the
# program links and on the programs it runs; lintian finds nothing wrong with
# it, and the program unpacked from it runs.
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
# The programs KORAM runs come with the package (less, the default F2 viewer,
# and 7zz for ARJ and SDN archives), and tools/setup.sh installs them for a
# user's build as well as for the tests.
"$2/tools/setup.sh" --runtime --dry-run > "$tmp/runtime.txt" || fail "tools/setup.sh --runtime --dry-run failed"
for program in less 7zip; do
  sed 's/ *([^)]*)//g; s/, */\n/g' <<< "$depends" | grep -qxF "$program" ||
    fail "the package does not depend on $program: $depends"
  grep -qxF "$program" "$tmp/runtime.txt" || fail "tools/setup.sh --runtime does not install $program"
done

# The Maintainer field is a person or group with an address that mail can
# reach, not one of this machine.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<\>@]*[^\<\>@\ ]\ \<[^\<\>@\ ]+@([^\<\>@\ ]+)\>$ ]] ||
  fail "the Maintainer field is not a name with an address: $maintainer"
host=${BASH_REMATCH[1],,}
[[ $host == *.* && $host != localhost* && $host != *.localdomain && $host != *.local ]] ||
  fail "the Maintainer's address is on this machine: $maintainer"

# lintian, Debian's check of a package, finds no error and no warning, and of
# its notes none says a hardening flag is missing from the program. The
# checked string calls need the optimiser, so a debug build is let off that
# one note; tools/test.sh packages an optimised build too.
command -v lintian > /dev/null || fail "lintian is missing (tools/setup.sh installs it)"
lintian_args=(-I --tag-display-limit 0)
if grep -q '^CMAKE_BUILD_TYPE:[A-Z]*=Debug$' "$build/CMakeCache.txt"; then
  lintian_args+=(--suppress-tags hardening-no-fortify-functions)
fi
lintian "${lintian_args[@]}" --fail-on none "$deb" > "$tmp/lintian.txt" 2>&1 ||
  fail "lintian did not run: $(cat "$tmp/lintian.txt")"
! grep -qE '^[EW]: |^I: [^ ]+: hardening-' "$tmp/lintian.txt" ||
  fail "lintian finds fault with the package: $(grep -E '^[EW]: |^I: [^ ]+: hardening-' "$tmp/lintian.txt")"

dpkg-deb -x "$deb" "$tmp/root"
expected="./usr/bin/koram
./usr/share/doc/koram/README.md
./usr/share/doc/koram/changelog.gz
./usr/share/doc/koram/copyright
./usr/share/koram/KORAM.HLP
./usr/share/koram/KORAM.NDX
./usr/share/man/man1/koram.1.gz"
[[ $(installed_files "$tmp/root") == "$expected" ]] ||
  fail "the package holds other files than expected: $(installed_files "$tmp/root")"
[[ $(dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/koram" { print $1 }') == -rwxr-xr-x ]] ||
  fail "the program in the package is not executable for all"

# The changelog's latest entry is that of the version packaged.
gzip -d -c "$tmp/root/usr/share/doc/koram/changelog.gz" > "$tmp/changelog"
[[ $(dpkg-parsechangelog -l "$tmp/changelog" -S Version) == "$version" ]] ||
  fail "the changelog's latest entry is for $(dpkg-parsechangelog -l "$tmp/changelog" -S Version), not $version"

check_usage "$tmp/root/usr/bin/koram"
check_help_found "$tmp/root/usr/bin/koram"
check_manual "$tmp/root/usr/share/man/man1/koram.1.gz" "$tmp/root/usr/bin/koram"
echo "PASS"
