#!/usr/bin/env bash
# Times the lists for callers on a BBS of 1,000,000 entries spread over 20
# areas (50,000 each, the list of tools/big_list.h in every area) next to /HA
# over the same areas, and gives the peak memory of each:
#
#   /HA        koram /HA (load, standard header, save), on fresh copies of
#              the lists each time
#   allfiles   koram --export=allfiles --output=<file>
#   json       koram --export=json --output=<file> (one listing of each
#              area's directory for "exists")
#
# Each measure runs 7 rounds, in turn; the medians are printed with the
# spread (lowest and highest) and the ratios to /HA, which the export is
# held to at most 1.5.
#
#   bench/export_bench.sh [-b build dir] [entries per area] [areas]
#       build dir: default build/bench, made (Release) if missing
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
if [[ "${1:-}" == -b ]]; then
  build=$2
  shift 2
fi
per_area=${1:-50000}
areas=${2:-20}
command -v /usr/bin/time >/dev/null || { echo "export_bench: /usr/bin/time is needed" >&2; exit 1; }
if [[ ! -x "$build/koram" || ! -x "$build/make_biglist" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORAM_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target koram make_biglist
fi
koram=$(realpath "$build/koram")
make_biglist=$(realpath "$build/make_biglist")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-export-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# One area made by make_biglist, then its record and list copied for each
# further area: the download paths C:\KO\B01\ ... keep the length of
# C:\KO\BIG\, so only the path's characters change in each record.
"$make_biglist" "$per_area" "$tmp" >/dev/null
ko=$tmp/c/KO
record=$tmp/record
cp "$ko/KOFAREA.DAT" "$record"
: > "$ko/KOFAREA.DAT"
for ((a = 1; a <= areas; a++)); do
  dir=$(printf 'B%02d' "$a")
  mkdir -p "$ko/$dir"
  cp "$ko/BIG/KOFILES.BBS" "$ko/$dir/KOFILES.BBS"
  cp "$record" "$tmp/r"
  printf '%s' "$dir" | dd of="$tmp/r" bs=1 seek=50 conv=notrunc status=none
  cat "$tmp/r" >> "$ko/KOFAREA.DAT"
done
rm -rf "$ko/BIG"
mkdir -p "$tmp/orig"
for ((a = 1; a <= areas; a++)); do
  dir=$(printf 'B%02d' "$a")
  cp "$ko/$dir/KOFILES.BBS" "$tmp/orig/$dir"
done
sync

now() { echo "$EPOCHREALTIME"; }
run() {
  local out=$1 t0 t1
  shift
  t0=$(now)
  (cd "$tmp/work" && KORAM_DRIVES="C=$tmp/c" /usr/bin/time -f '%M' -o "$tmp/peak" \
    "$koram" "$@" >/dev/null 2>&1)
  t1=$(now)
  awk -v a="$t0" -v b="$t1" -v m="$(cat "$tmp/peak")" 'BEGIN { printf "%.4f %d\n", b - a, m }' >> "$out"
}
rm -f "$tmp"/m.*
for ((r = 0; r < 7; r++)); do
  for ((a = 1; a <= areas; a++)); do
    dir=$(printf 'B%02d' "$a")
    cp "$tmp/orig/$dir" "$ko/$dir/KOFILES.BBS"
  done
  sync
  run "$tmp/m.ha" /HA
  run "$tmp/m.all" --export=allfiles --output="$tmp/ALLFILES.TXT"
  run "$tmp/m.json" --export=json --output="$tmp/lists.json"
done

# median low high peak_MB of a file of "seconds peak_kb" lines
stats() {
  sort -g "$1" | awk '{ t[NR] = $1; if ($2 > m) m = $2 }
    END { printf "%.3f %.3f %.3f %.0f\n", t[int((NR + 1) / 2)], t[1], t[NR], m / 1024 }'
}
read -r ha ha_lo ha_hi ha_mb < <(stats "$tmp/m.ha")
read -r all all_lo all_hi all_mb < <(stats "$tmp/m.all")
read -r json json_lo json_hi json_mb < <(stats "$tmp/m.json")
list_mb=$(awk -v b="$(stat -c %s "$tmp/orig/B01")" 'BEGIN { printf "%.1f", b / 1048576 }')
echo "$((per_area * areas)) entries in $areas areas; each list $list_mb MB"
printf '%-9s %8s %8s %8s %8s %8s\n' measure median low high peak_MB x/HA
printf '%-9s %8s %8s %8s %8s %8s\n' /HA "$ha" "$ha_lo" "$ha_hi" "$ha_mb" 1.00
printf '%-9s %8s %8s %8s %8s %8s\n' allfiles "$all" "$all_lo" "$all_hi" "$all_mb" \
  "$(awk -v a="$all" -v b="$ha" 'BEGIN { printf "%.2f", a / b }')"
printf '%-9s %8s %8s %8s %8s %8s\n' json "$json" "$json_lo" "$json_hi" "$json_mb" \
  "$(awk -v a="$json" -v b="$ha" 'BEGIN { printf "%.2f", a / b }')"
