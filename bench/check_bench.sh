#!/usr/bin/env bash
# Times koram --check against a size verification (/VA) over a BBS of
# 100,000 files in 50 areas (tools/make_bigtree), five runs each, and prints
# wall seconds, user and system seconds per run. The first check also builds
# the content index (koram.db); it is timed apart, and the runs after it find
# the index up to date.
#
#   bench/check_bench.sh [build dir]     (default build/bench, made if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
if [[ ! -x "$build/koram" || ! -x "$build/make_bigtree" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORAM_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target koram make_bigtree
fi
koram=$(realpath "$build/koram")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/make_bigtree" 100000 50 "$tmp/t" >/dev/null
cd "$tmp/t/work"
export KORAM_DRIVES="C=$tmp/t/c"

timed() {
  local t
  # --check ends with 4 when it reports problems, as it does here.
  t=$(/usr/bin/time -f "%e %U %S" "$koram" "${@:2}" 2>&1 >/dev/null | tail -1 || true)
  # shellcheck disable=SC2086
  printf '%-14s %8s %8s %8s\n' "$1" $t
}
printf '%-14s %8s %8s %8s\n' run wall user sys
timed check-first --check
for i in 1 2 3 4 5; do
  timed /VA /VA
  timed --check --check
done
