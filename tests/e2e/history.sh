#!/usr/bin/env bash
# The history on the demo BBS: a file deleted with D comes back with
# --restore, its bytes, its time and its entry as they were; the main menu's
# U shows what is kept.
#
#   history.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo history
area_one

names() { first_lines "$1" | cut -c1-12 | sed 's/ *$//'; }
# The entry of name: its first line and its continuation lines.
entry_of() {
  entry_block "$1" | awk -v n="$2" '
    substr($0, 1, 1) != "\002" { on = substr($0, 1, length(n) + 1) == n " " } on'
}

# The second entry has its file in the area's directory (as the demo makes it).
mapfile -t all < <(names "$list1")
deleted=${all[1]}
[[ -f "$dir1$deleted" ]] || fail "the demo has no file $deleted in area 1"
cp -p "$dir1$deleted" "$tmp/before"
time_before=$(stat -c %Y "$dir1$deleted")
entry_before=$(entry_of "$list1" "$deleted")

# --- D on the second entry, and the list saved -------------------------------
e2e_start_on_demo
wait_for "│  1. General Utilities"
keys Enter
wait_for "File: 1 of $count"
keys Down d
wait_for "Delete $deleted"
keys y
wait_for "File: 2 of $(( count - 1 ))"
[[ -e "$dir1$deleted" ]] && fail "D left $deleted on the disk"
keys Escape
wait_for "Do you wish to save KOFILES.BBS? [Y/n]"
keys y
wait_for "│  1. General Utilities"
names "$list1" | grep -qxF "$deleted" && fail "$deleted is still in the saved list"

# --- U: the history window shows the deleted file ------------------------------
keys u
wait_for "[ History: kept lists and deleted files ]"
screen_text | grep -F "$deleted" | grep -qF " D " || fail "the history window does not show $deleted deleted by D"
keys Escape
wait_gone "[ History: kept lists and deleted files ]"
keys Escape
quit_ok

# --- --restore ------------------------------------------------------------------
run() { (cd "$work" && KORAM_DRIVES="C=$c;D=$d" "$bin" "$@" < /dev/null); }
item=$(run --history --json | grep -F "\\\\$deleted\"" | grep -F '"action": "D"') ||
  fail "--history --json does not list $deleted deleted by D"
id=$(sed 's/^{"id": "\([0-9]*\)".*/\1/' <<< "$item")
[[ -n "$id" ]] || fail "no id in $item"
out=$(run --restore="$id") || fail "--restore=$id ended with $?: $out"
cmp -s "$tmp/before" "$dir1$deleted" || fail "$deleted came back with other bytes"
[[ $(stat -c %Y "$dir1$deleted") == "$time_before" ]] || fail "$deleted came back with another time"
[[ $(entry_of "$list1" "$deleted") == "$entry_before" ]] || fail "the entry of $deleted is not back as it was"
[[ $(names "$list1" | grep -cxF "$deleted") == 1 ]] || fail "the list does not hold $deleted once"
[[ $(first_lines "$list1" | wc -l) == "$count" ]] || fail "the list does not hold $count entries again"
# Brought back, the file is no longer kept; a second restore names the id.
run --history --json | grep -qF "\"id\": \"$id\"" && fail "item $id is still listed"
set +e
err=$(run --restore="$id" 2>&1 >/dev/null)
code=$?
set -e
[[ $code == 3 ]] || fail "a second --restore=$id ended with $code"
[[ $err == "No kept item $id; see koram --history" ]] || fail "a second --restore=$id said: $err"
echo "PASS"
