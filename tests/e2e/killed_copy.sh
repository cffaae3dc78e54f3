#!/usr/bin/env bash
# The program killed in the middle of a copy to another file system: O moves
# a file of the demo's first area to drive E:, which lies on another file
# system (a tmpfs under /dev/shm), and the program is killed at its first read
# of the source. Nothing may then stand under the copy's name, and the source
# file and the area's list are as they were.
#
#   killed_copy.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo
kill_on_read=$(dirname "$bin")/kill_on_read
[[ -x "$kill_on_read" ]] || { echo "FAIL: no kill_on_read beside the program" >&2; exit 1; }

e2e_demo killcopy
far=$(mktemp -d /dev/shm/koram-e2e-far.XXXXXX)
watcher=
cleanup() {
  e2e_tmux_cleanup
  rm -rf "$far"
  if [[ -n "$watcher" ]]; then kill "$watcher" 2>/dev/null || true; fi
}
trap cleanup EXIT
if [[ $(stat -c %d "$far") == $(stat -c %d "$tmp") ]]; then
  echo "SKIP: /dev/shm is not another file system here"
  exit 0
fi

area_one
# The first entry whose file lies in the area's own directory.
index=0
name=
while IFS= read -r line; do
  n=$(printf '%s' "${line:0:12}" | sed 's/ *$//')
  if [[ -n "$n" && -f "$dir1$n" && "${line:12:9}" != "  OFFLINE" ]]; then
    name=$n
    break
  fi
  index=$(( index + 1 ))
done < <(first_lines "$list1")
[[ -n "$name" ]] || fail "area 1 has no entry with a file"
cp -p "$dir1$name" "$tmp/source-before"
cp -p "$list1" "$tmp/list-before"

"$kill_on_read" "$dir1$name" > "$tmp/watcher.out" 2>&1 &
watcher=$!
for _ in $(seq 150); do
  grep -q watching "$tmp/watcher.out" 2>/dev/null && break
  kill -0 "$watcher" 2>/dev/null || break
  sleep 0.1
done
grep -q watching "$tmp/watcher.out" || { echo "SKIP: cannot watch reads here: $(cat "$tmp/watcher.out")"; exit 0; }

tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
  -e "KORAM_DRIVES=C=$c;D=$d;E=$far" -c "$work" \
  "\"$bin\"; echo \$? > \"$work/exit-code\"; sleep 30"
wait_for "│  1. General Utilities"
keys Enter
wait_for "File: 1 of $count"
for (( i = 0; i < index; i++ )); do keys Down; done
wait_for "File: $(( index + 1 )) of $count"
keys o
wait_for "Move: To which drive/directory"
keys -l 'E:\'
keys Enter

for _ in $(seq 150); do
  [[ -f "$work/exit-code" ]] && break
  sleep 0.1
done
[[ -f "$work/exit-code" ]] || fail "the program was not ended"
[[ $(cat "$work/exit-code") == 137 ]] || fail "the program ended with $(cat "$work/exit-code"), not by the kill"
grep -q '^killed ' "$tmp/watcher.out" || fail "the program was ended, but not at the read"

leftover=$(ls -A "$far")
[[ -z "$leftover" ]] || fail "the killed copy left files on E: ($leftover)"
cmp -s "$dir1$name" "$tmp/source-before" || fail "the source $name changed"
cmp -s "$list1" "$tmp/list-before" || fail "area 1's list changed"
echo "PASS"
