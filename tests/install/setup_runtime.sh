#!/usr/bin/env bash
# tools/setup.sh installs everything the tests need; with --runtime only what
# building, packaging and running KORAM need. --dry-run names the packages
# and installs nothing.
#
#   setup_runtime.sh <build dir> <source dir>
set -euo pipefail
export LC_ALL=C
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=$(readlink -f "$1")
setup=$(readlink -f "$2")/tools/setup.sh
tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-setup.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

"$setup" --dry-run > "$tmp/all.txt" 2>&1 || fail "tools/setup.sh --dry-run failed: $(cat "$tmp/all.txt")"
"$setup" --runtime --dry-run > "$tmp/runtime.txt" 2>&1 ||
  fail "tools/setup.sh --runtime --dry-run failed: $(cat "$tmp/runtime.txt")"
[[ -s "$tmp/runtime.txt" ]] || fail "tools/setup.sh --runtime names no package"

# Every name is a package of this Debian: the tests run after the plain
# tools/setup.sh, which installed each of them.
while read -r package; do
  [[ $(dpkg-query -W -f='${Status}' "$package" 2> /dev/null) == "install ok installed" ]] ||
    fail "tools/setup.sh names $package, which is not an installed package of this machine"
done < "$tmp/all.txt"
while read -r package; do
  grep -qxF "$package" "$tmp/all.txt" || fail "the plain tools/setup.sh does not install $package"
done < "$tmp/runtime.txt"

# A user's machine gets the compiler, CMake and the libraries the build
# finds, by the package that holds the file this build found...
needs=(build-essential cmake pkg-config)
for variable in LibArchive_INCLUDE_DIR LibArchive_LIBRARY; do
  file=$(sed -n "s/^$variable:[A-Z]*=//p" "$build/CMakeCache.txt")
  [[ -e "$file" ]] || fail "the build found no $variable: '$file'"
  needs+=("$(dpkg -S "$file" | sed -n '1s/:.*//p')")
done
ncursesw_pc=$(pkg-config --variable=pcfiledir ncursesw)/ncursesw.pc
needs+=("$(dpkg -S "$(readlink -f "$ncursesw_pc")" | sed -n '1s/:.*//p')")
for package in "${needs[@]}"; do
  grep -qxF "$package" "$tmp/runtime.txt" ||
    fail "tools/setup.sh --runtime does not install $package: $(tr '\n' ' ' < "$tmp/runtime.txt")"
done
# ...and none of what only the tests use.
for package in googletest libgtest-dev libgmock-dev libbenchmark-dev tmux clang clang-format arj lintian; do
  grep -qxF "$package" "$tmp/all.txt" || fail "the plain tools/setup.sh does not install $package"
  ! grep -qxF "$package" "$tmp/runtime.txt" || fail "tools/setup.sh --runtime installs $package, which only the tests use"
done

# An unknown option is refused before anything is installed.
code=0
"$setup" --bogus > "$tmp/bogus.txt" 2>&1 || code=$?
[[ $code == 2 ]] || fail "tools/setup.sh --bogus ended with $code: $(cat "$tmp/bogus.txt")"
echo "PASS"
