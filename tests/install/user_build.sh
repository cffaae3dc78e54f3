#!/usr/bin/env bash
# A user's build, configured as the README's install does it, shows the
# compiler's warnings and goes on, and hardens the program as Debian does;
# KORAM_WERROR=ON makes the warnings errors, and every build of tools/test.sh
# (and so of CI) turns it on.
#
#   user_build.sh <build dir> <source dir>
set -euo pipefail
export LC_ALL=C
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

source_dir=$(readlink -f "$2")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-user-build.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# configure <name> [cmake option...]: configures the sources into
# $tmp/<name> as the README's install does; prints the compile command of
# main.cpp.
configure() {
  local name=$1
  shift
  cmake -S "$source_dir" -B "$tmp/$name" -DCMAKE_BUILD_TYPE=Release -DKORAM_TESTS=OFF "$@" \
    > "$tmp/$name.txt" 2>&1 || fail "cmake failed: $(cat "$tmp/$name.txt")"
  grep -E '"command": .*/main\.cpp' "$tmp/$name/compile_commands.json" ||
    fail "no compile command of main.cpp in $tmp/$name/compile_commands.json"
}

user=$(configure user)
grep -q -- ' -Wall ' <<< "$user" || fail "a user's build is not shown the warnings: $user"
! grep -q -- '-Werror' <<< "$user" || fail "a user's build stops at a warning: $user"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong; do
  grep -q -- " $flag " <<< "$user" || fail "a user's build is not compiled with $flag: $user"
done

developer=$(configure developer -DKORAM_WERROR=ON)
grep -q -- ' -Werror ' <<< "$developer" ||
  fail "KORAM_WERROR=ON does not make warnings errors: $developer"

# Each build tools/test.sh configures turns the option on.
configures=$(grep -cE '^[[:space:]]*cmake -S ' "$source_dir/tools/test.sh") || true
[[ $configures -ge 3 ]] || fail "tools/test.sh configures $configures builds, expected 3"
while read -r line; do
  grep -q -- '-DKORAM_WERROR=ON' <<< "$line" ||
    fail "tools/test.sh configures a build without KORAM_WERROR=ON: $line"
done < <(grep -E '^[[:space:]]*cmake -S ' "$source_dir/tools/test.sh")
echo "PASS"
