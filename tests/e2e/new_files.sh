#!/usr/bin/env bash
# A in the new uploads' area of the demo BBS: every file without an entry is
# offered; QSORT15.ZIP is added with the description of its FILE_ID.DIZ,
# README.1ST is deleted, the rest are passed over. The saved list holds the
# new entry with today's date, in name order.
#
#   new_files.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo newfiles

names() { first_lines "$1" | cut -c1-12 | sed 's/ *$//'; }
area=12
dir=$(host "$(record_path $area)")
list=${dir}KOFILES.BBS
count=$(first_lines "$list" | wc -l)
[[ -f "${dir}QSORT15.ZIP" && -f "${dir}README.1ST" ]] || fail "the demo has no QSORT15.ZIP or README.1ST to add"
names "$list" | grep -qxF QSORT15.ZIP && fail "QSORT15.ZIP is already in the list"
today=$(date +%m-%d-%y)

e2e_start_on_demo
wait_for "│  1. General Utilities"
for _ in $(seq $(( area - 1 ))); do keys Down; done
wait_for "$area. New Uploads"
keys Enter
wait_for "File: 1 of $count"

# --- A: answer each file offered by its name ------------------------------------
keys a
wait_for "Checking File:"
offered=()
for _ in $(seq 60); do
  shown=
  for _ in $(seq 150); do
    shown=$(screen_text)
    grep -qF "add it? [Y/n/d]" <<< "$shown" && break
    grep -qF "Checking File:" <<< "$shown" || break 2
    sleep 0.1
  done
  grep -qF "add it? [Y/n/d]" <<< "$shown" || fail "the walk neither asks nor ends"
  offer=$(grep -oE '│ [^ ]+ [0-9]+ bytes' <<< "$shown" | head -1)
  name=$(awk '{print $2}' <<< "$offer")
  offered+=("$name")
  case $name in
    QSORT15.ZIP)
      keys y
      wait_for "QuickSort 1.5 - sorts text files of"
      keys Escape
      wait_for "Do you wish to save changes? [Y/n]"
      keys y
      ;;
    README.1ST)
      keys d
      wait_for "Delete file? [Y/n]"
      keys y
      ;;
    *) keys n ;;
  esac
  wait_gone "$offer"
done
wait_gone "Checking File:"
printf '%s\n' "${offered[@]}" | grep -qxF QSORT15.ZIP || fail "QSORT15.ZIP was not offered"
printf '%s\n' "${offered[@]}" | grep -qxF KOFILES.BBS && fail "the list file itself was offered"
for n in "${offered[@]}"; do
  names "$list" | grep -qixF "$n" && fail "$n has an entry but was offered"
done
[[ -e "${dir}README.1ST" ]] && fail "d, y left README.1ST on the disk"
wait_for " of $(( count + 1 ))"

# --- saving ------------------------------------------------------------------------
keys Escape
wait_for "Do you wish to save KOFILES.BBS? [Y/n]"
keys y
wait_for "│  1. General Utilities"
[[ $(first_lines "$list" | wc -l) == $(( count + 1 )) ]] || fail "the saved list does not hold one entry more"
entry=$(first_lines "$list" | grep "^QSORT15.ZIP ") || fail "no QSORT15.ZIP entry in the saved list"
size=$(stat -c %s "${dir}QSORT15.ZIP")
(( size < 1000000 )) || fail "QSORT15.ZIP is bigger than the demo makes it"
[[ ${entry:12:9} == "$(printf '%9s' "$(( size / 1000 )),$(printf %03d $(( size % 1000 )))")" ]] ||
  fail "the size column of the new entry: ${entry:12:9}"
[[ ${entry:23:8} == "$today" ]] || fail "the new entry is not dated today: ${entry:23:8}"
grep -qF "QuickSort 1.5 - sorts text files of" <<< "$entry" || fail "the new entry lacks its FILE_ID.DIZ"
names "$list" | sort -c || fail "the saved list left name order"
[[ $(last_three_bytes "$list") == 0d0a1a ]] || fail "the list does not end in CR LF Ctrl-Z"

keys Escape
quit_ok
echo "PASS"
