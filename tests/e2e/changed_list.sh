#!/usr/bin/env bash
# Another program writes to a list while the sysop has its area open: an
# upload the BBS appends is merged at Ctrl-S after the last entry and shown; a list rewritten on
# disk brings a question where Enter writes nothing, and L loads the list
# from disk.
#
#   changed_list.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo changed

list1=$(host "$(record_path 1)")KOFILES.BBS
[[ -f "$list1" ]] || fail "the demo has no list for area 1 ($list1)"
count=$(first_lines "$list1" | wc -l)
(( count > 3 )) || fail "area 1 has only $count entries"

e2e_start_on_demo
wait_for "│  1. General Utilities"
keys Enter
wait_for "File: 1 of $count"

# --- an upload appended while the area is open --------------------------------
# The sysop sorts by name; the BBS then appends an upload behind the list's
# Ctrl-Z, as a program appending in binary mode does.
keys s
wait_for "Sort by <F>ilename"
keys f
wait_gone "Sort by <F>ilename"
upload=$(printf '%-12s%9s  %s  %s' "AAUPLOAD.ZIP" "1,234" "06-07-95" "An upload recorded meanwhile")
printf '%s\r\n' "$upload" >> "$list1"
keys C-s
wait_for "1 entry merged from disk"
# The highlight stays on the entry it was on; the upload follows the last
# entry, and nothing else moves.
wait_for "File: 1 of $(( count + 1 ))"
keys End
wait_for "File: $(( count + 1 )) of $(( count + 1 ))"
wait_for " AAUPLOAD.ZIP"
keys Home
wait_for "File: 1 of $(( count + 1 ))"
[[ $(first_lines "$list1" | wc -l) == $(( count + 1 )) ]] || fail "the saved list does not hold every entry"
[[ $(first_lines "$list1" | tail -1) == "$upload" ]] || fail "the upload is not the last entry"
first_lines "$list1" | head -n -1 | cut -c1-12 | sort -c || fail "the entries ahead of the upload are not in name order"
[[ $(last_three_bytes "$list1") == 0d0a1a ]] || fail "the saved list does not end in CR LF Ctrl-Z"

# --- a list rewritten on disk ------------------------------------------------------
# Another program rewrites the list in place without its last line; the
# sysop sorts by date and saves.
rewritten=$(head -n -1 < <(tr -d '\032' < "$list1"); printf '\032')
printf '%s' "$rewritten" > "$list1"
before=$(md5sum < "$list1")
on_disk=$(first_lines "$list1" | wc -l)
keys s
wait_for "Sort by <F>ilename"
keys d
wait_gone "Sort by <F>ilename"
keys C-s
wait_for "KOFILES.BBS has been changed on disk by another program."
wait_for "Load, write over it or cancel? [l/w/C]"
# Enter writes nothing and stays in the area.
keys Enter
wait_gone "has been changed on disk"
wait_for "File: 1 of $(( count + 1 ))"
[[ $(md5sum < "$list1") == "$before" ]] || fail "Enter wrote over the list"
# Esc asks about saving; yes brings the question again; L loads the list from
# disk, after which Esc leaves without asking.
keys Escape
wait_for "Do you wish to save KOFILES.BBS? [Y/n]"
keys y
wait_for "KOFILES.BBS has been changed on disk by another program."
keys l
wait_gone "has been changed on disk"
wait_for "File: 1 of $on_disk"
[[ $(md5sum < "$list1") == "$before" ]] || fail "loading from disk wrote the list"
keys Escape
wait_for "│  1. General Utilities"
screen_text | grep -qF "Do you wish to save" && fail "leaving after the load asked to save"

# --- the way out --------------------------------------------------------------------
keys Escape
quit_ok
echo "PASS"
