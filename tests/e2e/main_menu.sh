#!/usr/bin/env bash
# A sysop's session on the demo BBS, from the main menu to the way out: the
# area list and its paging, a visit of area 1 with paging, tagging, the
# description viewer, a search and a sort left once without saving and once
# saved, the menu's header run over all areas, and the quit question.
#
#   main_menu.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo menu

# Esc on its own: the program tells a lone Esc from the start of a key
# sequence by a short pause after it.
esc() {
  keys Escape
  sleep 0.3
}
# Line n (from 1) of the screen.
screen_line() { screen_text | sed -n "$1p"; }

# --- the demo's area 1, read from the disk -----------------------------------
areas=$(( $(stat -c %s "$kofarea") / 256 ))

# Number (from 1) of the first entry with a line holding text, in capitals.
first_match() {
  entry_block "$1" | awk -v t="$2" '
    substr($0, 1, 1) != "\002" { n++ }
    index(toupper($0), toupper(t)) { print n; exit }'
}

list1=$(host "$(record_path 1)")KOFILES.BBS
[[ -f "$list1" ]] || fail "the demo has no list for area 1 ($list1)"
mapfile -t names < <(first_lines "$list1" | cut -c1-12 | sed 's/ *$//')
count=${#names[@]}
(( count > 16 )) || fail "area 1 has only $count entries"
# A search for the name of the fifth entry, without its extension, in lower case.
search=${names[4]%%.*}
search=${search,,}
match=$(first_match "$list1" "$search")
[[ -n "$match" ]] || fail "no entry matches $search"
first_by_name=$(printf '%s\n' "${names[@]}" | sort | head -1)
original=$(md5sum < "$list1")

# --- the main menu -------------------------------------------------------------
e2e_start_on_demo

wait_for "╠═╣    ║     ║  ════  ╠═══╦═╝  ╠═════╣  ║╚╗ ╔╝║"
wait_for "[ C:\\KO\\ ]"
wait_for "│  1. General Utilities"
wait_for "*CD-ROM*"
wait_for "*EXTERN*"
[[ $(screen_line 21) == " [ Alt-H=HELP ]    Configure KO-RAM    KOFILES Headers" ]] ||
  fail "command bar row 0"
[[ $(screen_line 24) == "                   Lists for callers   Verify sizes" ]] || fail "command bar row 3"

# Help, then paging the area list: Page Down ends on the last area.
keys M-h
wait_for "MAIN MENU"
esc
wait_gone "MAIN MENU"
# The external areas of koram.bbs (three lines each) follow those of KOFAREA.DAT.
total=$(( areas + $(wc -l < "$work/koram.bbs") / 3 ))
keys PageDown
wait_for "│ $(printf '%2d' "$total"). "
wait_gone "│  1. General Utilities"
keys Home
wait_for "│  1. General Utilities"

# --- area 1 --------------------------------------------------------------------
keys Enter
wait_for "File area # 1"
wait_for "File: 1 of $count"
wait_for "Alt-T/U Tag/Untag all"
keys PageDown
wait_for "File: 16 of $count"
keys End
wait_for "File: $count of $count"
keys PageUp
wait_for "File: $(( count - 15 )) of $count"
keys Home
wait_for "File: 1 of $count"

# Tagging: Space tags the entry and moves on; Alt-T tags all, Alt-U none.
keys Space
wait_for "File: 2 of $count"
[[ $(screen_line 5) == "√${names[0]}"* ]] || fail "Space did not tag the first entry"
[[ $(screen_line 6) == " ${names[1]}"* ]] || fail "the second entry is tagged"
keys M-t
for _ in $(seq 50); do
  [[ $(screen_line 19) == "√"* ]] && break
  sleep 0.1
done
for line in $(seq 5 19); do
  [[ $(screen_line "$line") == "√"* ]] || fail "Alt-T left row $line untagged"
done
keys M-u
for _ in $(seq 50); do
  [[ $(screen_line 5) == " "* ]] && break
  sleep 0.1
done
screen_text | sed -n 5,19p | grep -q "^√" && fail "Alt-U left a tag"

# The description viewer on the first entry.
keys Home
wait_for "File: 1 of $count"
keys Enter
wait_for "[ ${names[0]} "
wait_for "   1:  "
esc
wait_gone "[ ${names[0]} "

# A search stops at the first matching entry; Esc leaves it highlighted.
keys t
wait_for "Enter text to find"
keys -l "$search"
keys Enter
wait_for "Match found! Press any key to continue, or ESC to quit"
esc
wait_for "File: $match of $count"

# A sort by name shown on screen and left without saving: the file stays.
keys s
wait_for "Sort by <F>ilename or <A>scending, <D>escending date"
keys f
wait_for "File: 1 of $count"
for _ in $(seq 50); do
  [[ $(screen_line 5) == " $first_by_name "* ]] && break
  sleep 0.1
done
[[ $(screen_line 5) == " $first_by_name "* ]] || fail "the sorted list does not start with $first_by_name"
esc
wait_for "Do you wish to save KOFILES.BBS? [Y/n]"
keys n
wait_for "Configure KO-RAM"
[[ $(md5sum < "$list1") == "$original" ]] || fail "the list changed although the sysop said no"

# The same sort saved: the list on disk is in name order and keeps every line.
keys Enter
wait_for "File area # 1"
keys s
wait_for "Sort by <F>ilename"
keys f
wait_gone "Sort by <F>ilename"
esc
wait_for "Do you wish to save KOFILES.BBS? [Y/n]"
keys Enter
wait_for "Configure KO-RAM"
[[ $(md5sum < "$list1") != "$original" ]] || fail "the sorted list was not saved"
first_lines "$list1" | cut -c1-12 | sort -c || fail "the saved list is not in name order"
[[ $(first_lines "$list1" | wc -l) == "$count" ]] || fail "the saved list lost entries"
expect_tail=$(last_three_bytes "$list1")
[[ $expect_tail == 0d0a1a ]] || fail "the saved list does not end in CR LF Ctrl-Z"

# --- the header run over all areas -------------------------------------------
cd_list=""
for n in $(seq "$areas"); do
  if [[ $(cdrom_flag "$n") != 0 ]]; then cd_list=$c/KO/CDLISTS/KOFILES.$n; fi
done
cd_before=$( [[ -n "$cd_list" ]] && md5sum < "$cd_list" || true)
# The lists the run must give a header: those of the normal areas.
header_lists=()
for n in $(seq "$areas"); do
  [[ $(cdrom_flag "$n") == 0 ]] || continue
  list=$(host "$(record_path "$n")")KOFILES.BBS
  [[ -f "$list" ]] && header_lists+=("$n:$list")
done
all_headers() {
  local item
  for item in "${header_lists[@]}"; do
    grep -aq "File Area # ${item%%:*} " "${item#*:}" || return 1
  done
}
all_headers && fail "every list had its header before the run"
keys h
# Windows that some lists bring up on the way (an error to acknowledge, a
# missing list not to create) are answered until the run is over: every
# header written and the screen quiet for a second.
quiet=0
for _ in $(seq 600); do
  text=$(screen_text)
  if grep -qF "Press a key..." <<< "$text"; then
    keys Enter
    quiet=0
  elif grep -qF "does not exist. Create? [Y/n]" <<< "$text"; then
    keys n
    quiet=0
  elif grep -qE "Working on Area|Loading file area|One moment" <<< "$text"; then
    quiet=0
  else
    quiet=$((quiet + 1))
    (( quiet >= 10 )) && all_headers && break
  fi
  sleep 0.1
done
(( quiet >= 10 )) && all_headers || fail "the header run did not end with every header written"
for n in $(seq "$areas"); do
  [[ $(cdrom_flag "$n") == 0 ]] || continue
  list=$(host "$(record_path "$n")")KOFILES.BBS
  [[ -f "$list" ]] || continue
  grep -aq "File Area # $n " "$list" || fail "area $n has no header after the run"
  entries=$(first_lines "$list" | wc -l)
  grep -aq "Number of Files: $entries " "$list" || fail "area $n: the header does not count $entries files"
done
if [[ -n "$cd_list" && $(od -An -tu1 -j114 -N1 "$work/KORAM.DAT" | tr -d ' ') == 0 ]]; then
  [[ $(md5sum < "$cd_list") == "$cd_before" ]] || fail "the CD-ROM area was worked on"
fi

# --- the way out ---------------------------------------------------------------
esc
wait_for "Quit! Are you sure? [Y/n]"
keys n
wait_gone "Quit! Are you sure?"
wait_for "Configure KO-RAM"
esc
quit_ok
echo "PASS"
