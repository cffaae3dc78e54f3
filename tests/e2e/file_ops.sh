#!/usr/bin/env bash
# File operations on the demo's first area through the program: C copies the
# highlighted file to a directory, K marks its date from today, N renames it
# on disk and in the list, O moves another file offline; after the save the
# list on disk holds the new name, the date and the OFFLINE mark.
#
#   file_ops.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo file_ops

area_one

# The first two entries whose files lie in the area's own directory.
picked=()
index=0
while IFS= read -r line; do
  name=$(printf '%s' "${line:0:12}" | sed 's/ *$//')
  if [[ -n "$name" && -f "$dir1$name" && "${line:12:9}" != "  OFFLINE" ]]; then
    picked+=("$index:$name")
  fi
  index=$(( index + 1 ))
done < <(first_lines "$list1")
(( ${#picked[@]} >= 2 )) || fail "area 1 has fewer than two entries with files"
first=${picked[0]%%:*}
first_name=${picked[0]#*:}
second=${picked[1]%%:*}
second_name=${picked[1]#*:}
[[ ! -e "${dir1}RENAMED.ZIP" ]] || fail "the demo already has RENAMED.ZIP"
mkdir -p "$c/SAVE"
first_bytes=$(md5sum < "$dir1$first_name")
second_bytes=$(md5sum < "$dir1$second_name")

e2e_start_on_demo
wait_for "│  1. General Utilities"
keys Enter
wait_for "File: 1 of $count"

go_to() {
  keys Home
  for (( i = 0; i < $1; i++ )); do keys Down; done
  wait_for "File: $(( $1 + 1 )) of $count"
}

# --- C: a copy to C:\SAVE\ -------------------------------------------------------
go_to "$first"
keys c
wait_for "Copy: To which drive/directory"
keys -l 'C:\SAVE'
keys Enter
wait_gone "Copy: To which drive/directory"
# The copy takes its name only once it is complete, as its window closes.
wait_gone "Copying File..."
[[ -f "$c/SAVE/$first_name" ]] || fail "C made no copy in C:\\SAVE"
[[ $(md5sum < "$c/SAVE/$first_name") == "$first_bytes" ]] || fail "the copy differs"
[[ -f "$dir1$first_name" ]] || fail "C took the file away"

# --- K: today's date -------------------------------------------------------------
today=$(date +%m-%d-%y)
keys k
wait_for "Mark with <T>oday's date or <F>ile date"
keys t
wait_gone "Mark with <T>oday's date"
wait_for "$(printf ' %-12s' "$first_name")"
screen_text | grep -F "$(printf ' %-12s' "$first_name")" | grep -qF " $today " ||
  fail "the row does not show today's date $today"

# --- N: the file renamed --------------------------------------------------------
keys n
wait_for "Enter new filename"
for _ in $(seq 12); do keys DC; done
keys -l 'renamed.zip'
keys Enter
wait_gone "Enter new filename"
wait_for " RENAMED.ZIP "
[[ -f "${dir1}RENAMED.ZIP" ]] || fail "no RENAMED.ZIP in the area's directory"
[[ ! -e "$dir1$first_name" ]] || fail "the old name is still there"

# --- O: the second file moved offline --------------------------------------------
go_to "$second"
keys o
wait_for "Move: To which drive/directory"
keys -l 'C:\SAVE'
keys Enter
wait_gone "Move: To which drive/directory"
wait_gone "Copying File..."
wait_for "$(printf ' %-12s  OFFLINE' "$second_name")"
[[ ! -e "$dir1$second_name" ]] || fail "O left the file in the area"
[[ $(md5sum < "$c/SAVE/$second_name") == "$second_bytes" ]] || fail "the moved file differs"

# --- the save, and the list on disk ----------------------------------------------
keys Escape
wait_for "Do you wish to save KOFILES.BBS? [Y/n]"
keys y
wait_for "│  1. General Utilities"
renamed=$(first_lines "$list1" | grep '^RENAMED.ZIP ' || true)
[[ -n "$renamed" ]] || fail "the saved list has no RENAMED.ZIP entry"
[[ "${renamed:23:8}" == "$today" ]] || fail "RENAMED.ZIP is dated ${renamed:23:8}, not $today"
moved=$(first_lines "$list1" | grep "^$(printf '%-12s' "$second_name")" || true)
[[ "${moved:12:9}" == "  OFFLINE" ]] || fail "$second_name is not OFFLINE in the saved list"
[[ $(first_lines "$list1" | wc -l) == "$count" ]] || fail "the saved list lost or gained entries"
[[ $(last_three_bytes "$list1") == 0d0a1a ]] || fail "the saved list does not end in CR LF Ctrl-Z"

# --- the way out -----------------------------------------------------------------
keys Escape
quit_ok
echo "PASS"
