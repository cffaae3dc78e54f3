#!/usr/bin/env bash
# Times the program on big one-area BBSes (lists of 100,000, 1,000,000 and
# 5,000,000 entries: about 10 MB, 100 MB and 515 MB) next to plain tools on
# the same list file, and prints the medians and the four ratios the program
# is held to, and below each size the times of cp+fsync, /H1 and /SF1 in
# each round:
#
#   cat        cat of the list to /dev/null
#   cp+fsync   cp of the list to a new file beside it, then sync of that file
#   /H1        koram /H1 (load, standard header, save)
#   /SF1       koram /SF1 (load, sort by name, save), on a fresh copy of the
#              unsorted list each time; its peak memory is given too
#   enter      on the terminal (a tmux session): from Enter on the area in the
#              main menu to the list's first entry shown
#   search     T on the file area screen with the text of the tenth entry
#              from the end: from Enter at the prompt to "Match found!"
#
#   ratio          goal
#   search/enter   at most 1
#   /SF1 / /H1     at most 1.5
#   /H1 / cp+fsync at most 3
#   enter / cat    stated (the load parses every line; cat does not)
#
# The two screen times are taken by polling the terminal every 10 ms or so,
# so they carry that much slack; bench/file_list_bench.cpp has the same
# measures in-process (BM_EnterArea, BM_SearchNearEnd).
#
# Each size runs 7 rounds, the measures in turn, so that a drift of the
# machine touches them alike; /H1 and /SF1 take turns at going first. At
# 5,000,000 entries a run's time rests mostly on how fast the system hands
# out half a gigabyte of fresh memory, and on a virtual machine that hands
# freed memory back to its host that swings several times over from one run
# to the next (memory freed a moment ago comes back far faster than memory
# freed seconds ago), so fewer rounds give a median that swings with it. A
# full run takes about two minutes, most of it at 5,000,000 entries writing
# 515 MB lists to disk (more with a slow program), and needs about 2.5 GB of
# scratch space in TMPDIR. Give sizes as arguments to run only those.
#
#   bench/list_bench.sh [-b build dir] [entries ...]
#       build dir: default build/bench, made (Release) if missing
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
if [[ "${1:-}" == -b ]]; then
  build=$2
  shift 2
fi
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(100000 1000000 5000000)
for tool in tmux /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "list_bench: $tool is needed" >&2; exit 1; }
done
if [[ ! -x "$build/koram" || ! -x "$build/make_biglist" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORAM_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target koram make_biglist
fi
koram=$(realpath "$build/koram")
make_biglist=$(realpath "$build/make_biglist")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-list-bench.XXXXXX")
sock="koram-list-bench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$tmp"' EXIT

# Seconds since some fixed moment, to the microsecond.
now() { echo "$EPOCHREALTIME"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

screen_text() { tmux -L "$sock" capture-pane -p -t koram; }
# Waits for text on the screen, at most 20 minutes.
wait_screen() {
  local text=$1 limit=$((SECONDS + 1200))
  until screen_text 2>/dev/null | grep -qF -- "$text"; do
    ((SECONDS < limit)) || { echo "list_bench: \"$text\" never appeared" >&2; screen_text >&2; exit 1; }
    sleep 0.01
  done
}

# One run of the program in a batch mode; appends "seconds peak_kb" to $3.
batch_run() {
  local dir=$1 option=$2 out=$3 t0 t1
  t0=$(now)
  (cd "$dir/work" && KORAM_DRIVES="C=$dir/c" /usr/bin/time -f '%M' -o "$tmp/peak" \
    "$koram" "$option" >/dev/null)
  t1=$(now)
  echo "$(elapsed "$t0" "$t1") $(cat "$tmp/peak")" >> "$out"
}

# One visit on the terminal: enter the area, search near its end, leave.
# Appends the two times to $3 and $4.
screen_run() {
  local dir=$1 n=$2 enter_out=$3 search_out=$4 first t0 t1 t2
  first=$(awk 'substr($0, 18, 1) == "," { print substr($0, 1, 12); exit }' "$dir/orig")
  tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 -e "KORAM_DRIVES=C=$dir/c" \
    -c "$dir/work" "\"$koram\"; sleep 600"
  wait_screen "Big area"
  wait_screen "Verify sizes"
  t0=$(now)
  tmux -L "$sock" send-keys -t koram Enter
  wait_screen "$first"
  t1=$(now)
  tmux -L "$sock" send-keys -t koram T
  wait_screen "Enter text to find"
  tmux -L "$sock" send-keys -t koram -l "Program $((n - 10)),"
  sleep 0.2
  t2=$(now)
  tmux -L "$sock" send-keys -t koram Enter
  wait_screen "Match found!"
  elapsed "$t0" "$t1" >> "$enter_out"
  elapsed "$t2" "$(now)" >> "$search_out"
  tmux -L "$sock" kill-server
}

printf '%-9s %9s %8s %8s %8s %8s %8s %8s %8s | %6s %6s %6s %6s\n' entries list_MB cat \
  cp+fsync /H1 /SF1 sort_MB enter search search/ SF1/ H1/ enter/
printf '%-9s %9s %8s %8s %8s %8s %8s %8s %8s | %6s %6s %6s %6s\n' '' '' s s s s peak s s \
  enter H1 cp+fs cat
for n in "${sizes[@]}"; do
  dir="$tmp/$n"
  "$make_biglist" "$n" "$dir" >/dev/null
  list="$dir/c/KO/BIG/KOFILES.BBS"
  cp "$list" "$dir/orig"
  # The generated files go to disk before the first round, not during it.
  sync
  bytes=$(stat -c %s "$list")
  rm -f "$tmp"/m.*
  for ((r = 0; r < 7; r++)); do
    t0=$(now)
    cat "$dir/orig" > /dev/null
    elapsed "$t0" "$(now)" >> "$tmp/m.cat"

    t0=$(now)
    cp "$dir/orig" "$dir/copy" && sync "$dir/copy"
    elapsed "$t0" "$(now)" >> "$tmp/m.cp"
    rm "$dir/copy"

    if ((r % 2 == 0)); then order=(/H1 /SF1); else order=(/SF1 /H1); fi
    for option in "${order[@]}"; do
      cp "$dir/orig" "$list" && sync "$list"
      if [[ $option == /H1 ]]; then out=$tmp/m.h1; else out=$tmp/m.sf1; fi
      batch_run "$dir" "$option" "$out"
    done

    cp "$dir/orig" "$list" && sync "$list"
    screen_run "$dir" "$n" "$tmp/m.enter" "$tmp/m.search"
  done
  cat_s=$(median < "$tmp/m.cat")
  cp_s=$(median < "$tmp/m.cp")
  h1_s=$(cut -d' ' -f1 "$tmp/m.h1" | median)
  sf1_s=$(cut -d' ' -f1 "$tmp/m.sf1" | median)
  sf1_mb=$(cut -d' ' -f2 "$tmp/m.sf1" | median | awk '{ printf "%.0f", $1 * 1024 / 1e6 }')
  enter_s=$(median < "$tmp/m.enter")
  search_s=$(median < "$tmp/m.search")
  printf '%-9s %9.1f %8s %8s %8s %8s %8s %8s %8s | %6s %6s %6s %6s\n' "$n" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$cat_s" "$cp_s" "$h1_s" "$sf1_s" \
    "$sf1_mb" "$enter_s" "$search_s" "$(ratio "$search_s" "$enter_s")" \
    "$(ratio "$sf1_s" "$h1_s")" "$(ratio "$h1_s" "$cp_s")" "$(ratio "$enter_s" "$cat_s")"
  # The rounds themselves, for the spread behind the medians.
  for m in cp:cp+fsync h1:/H1 sf1:/SF1; do
    printf '%-9s %9s %s\n' '' "${m#*:}" "$(cut -d' ' -f1 "$tmp/m.${m%%:*}" | paste -sd' ')"
  done
  rm -rf "$dir"
done
