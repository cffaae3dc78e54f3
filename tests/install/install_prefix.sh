#!/usr/bin/env bash
# cmake --install into a temporary prefix puts down the program, its help
# pair, its manual page and its documentation, and the installed program runs
# from there.
#
#   install_prefix.sh <build dir> <source dir>
set -euo pipefail
export LC_ALL=C
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=$(readlink -f "$1")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" > "$tmp/install.txt" 2>&1 ||
  fail "cmake --install failed: $(cat "$tmp/install.txt")"
expected="./bin/koram
./share/doc/koram/README.md
./share/doc/koram/changelog.gz
./share/doc/koram/copyright
./share/koram/KORAM.HLP
./share/koram/KORAM.NDX
./share/man/man1/koram.1.gz"
[[ $(installed_files "$prefix") == "$expected" ]] ||
  fail "installed other files than expected: $(installed_files "$prefix")"
[[ -x "$prefix/bin/koram" ]] || fail "the installed program cannot be run"

check_usage "$prefix/bin/koram"
check_help_found "$prefix/bin/koram"
check_manual "$prefix/share/man/man1/koram.1.gz" "$prefix/bin/koram"
echo "PASS"
