#!/usr/bin/env bash
# Times the program's own batch runs, /H1 (header) and /SF1 (sort by name),
# on one-area BBSes whose lists hold 1,000, 13,100 and 100,000 entries. Each
# run starts from a fresh copy of the list, so every sort has work to do.
# Prints wall seconds and peak resident memory per run, with the list's size.
#
#   bench/batch_bench.sh [build dir]     (default build/bench, made if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
if [[ ! -x "$build/koram" || ! -x "$build/make_biglist" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORAM_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target koram make_biglist
fi
koram=$(realpath "$build/koram")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '%-8s %-6s %12s %10s %12s\n' entries run list_bytes seconds peak_kb
for n in 1000 13100 100000; do
  "$build/make_biglist" "$n" "$tmp/$n" >/dev/null
  list="$tmp/$n/c/KO/BIG/KOFILES.BBS"
  cp "$list" "$tmp/$n.orig"
  bytes=$(stat -c %s "$list")
  for run in /H1 /SF1; do
    for i in 1 2 3; do
      cp "$tmp/$n.orig" "$list"
      out=$(cd "$tmp/$n/work" && KORAM_DRIVES="C=$tmp/$n/c" \
        /usr/bin/time -f '%e %M' "$koram" "$run" 2>&1 >/dev/null | tail -1)
      printf '%-8s %-6s %12s %10s %12s\n' "$n" "$run" "$bytes" ${out}
    done
  done
done
