#!/usr/bin/env bash
# Moving an entry to another area, removing and deleting entries, and the
# size verification's not-found question, on the demo BBS: the other area's
# list on disk holds the moved entry once and ends in CR LF Ctrl-Z, the files
# are where they should be, and the saved list shows every change.
#
#   move_delete_verify.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo move

names() { first_lines "$1" | cut -c1-12 | sed 's/ *$//'; }
dir1=$(host "$(record_path 1)")
dir2=$(host "$(record_path 2)")
list1=${dir1}KOFILES.BBS
list2=${dir2}KOFILES.BBS
count=$(first_lines "$list1" | wc -l)
count2=$(first_lines "$list2" | wc -l)

# Entries 2, 3 and 4 of area 1 have their files in the area's directory; one
# entry further down has none and is not offline.
mapfile -t all < <(names "$list1")
moved=${all[1]} removed=${all[2]} deleted=${all[3]}
for n in "$moved" "$removed" "$deleted"; do
  [[ -f "$dir1$n" ]] || fail "the demo has no file $n in area 1"
done
[[ -e "$dir2$moved" ]] && fail "area 2 already has a file $moved"
missing=
for n in "${all[@]:4}"; do
  line=$(first_lines "$list1" | grep -F "$n" | head -1)
  [[ -f "$dir1$n" || "${line:12:9}" == "  OFFLINE" ]] || { missing=$n; break; }
done
[[ -n "$missing" ]] || fail "area 1 has no entry whose file is missing"
moved_entry=$(entry_block "$list1" | awk -v n="$moved" '
  substr($0, 1, 1) != "\002" { on = substr($0, 1, length(n) + 1) == n " " } on')
names2_sorted=no
names "$list2" | sort -c 2>/dev/null && names2_sorted=yes

e2e_start_on_demo
wait_for "│  1. General Utilities"
keys Enter
wait_for "File: 1 of $count"

# --- M: the second entry to area 2 ----------------------------------------------
keys Down m
wait_for "To which file area?"
wait_for "MOVE:"
keys Down Enter
wait_for "File: 2 of $(( count - 1 ))"
[[ -f "$dir2$moved" ]] || fail "$moved is not in area 2's directory"
[[ -e "$dir1$moved" ]] && fail "$moved is still in area 1's directory"
[[ $(first_lines "$list2" | wc -l) == $(( count2 + 1 )) ]] || fail "area 2's list did not gain one entry"
[[ $(names "$list2" | grep -cxF "$moved") == 1 ]] || fail "area 2's list does not hold $moved once"
entry_block "$list2" | grep -qF -- "$moved_entry" || fail "the moved entry's lines differ in area 2's list"
[[ $(last_three_bytes "$list2") == 0d0a1a ]] || fail "area 2's list does not end in CR LF Ctrl-Z"
[[ $(tr -cd '\032' < "$list2" | wc -c) == 1 ]] || fail "area 2's list holds more than one Ctrl-Z"
if [[ $names2_sorted == yes ]]; then
  names "$list2" | sort -c || fail "area 2's list left name order"
fi

# --- R and D ---------------------------------------------------------------------
keys r
wait_for "Remove $removed"
keys y
wait_for "File: 2 of $(( count - 2 ))"
[[ -f "$dir1$removed" ]] || fail "R took $removed off the disk"
keys d
wait_for "Delete $deleted"
keys y
wait_for "File: 2 of $(( count - 3 ))"
[[ -e "$dir1$deleted" ]] && fail "D left $deleted on the disk"

# --- V: the not-found question answered O ----------------------------------------
keys v
wait_for "Not found in directory. Remove from KOFILES.BBS? [Y/n/o]"
screen_text | grep -qF " $missing " || fail "the question does not show $missing"
keys o
wait_gone "Not found in directory"
wait_for "File: 2 of $(( count - 3 ))"

# --- saving ------------------------------------------------------------------------
keys Escape
wait_for "Do you wish to save KOFILES.BBS? [Y/n]"
keys y
wait_for "│  1. General Utilities"
[[ $(first_lines "$list1" | wc -l) == $(( count - 3 )) ]] || fail "the saved list does not hold $(( count - 3 )) entries"
for n in "$moved" "$removed" "$deleted"; do
  names "$list1" | grep -qxF "$n" && fail "$n is still in the saved list"
done
first_lines "$list1" | grep -F "$missing" | cut -c13-21 | grep -qx "  OFFLINE" ||
  fail "$missing is not marked offline in the saved list"

keys Escape
quit_ok
echo "PASS"
