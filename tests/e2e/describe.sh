#!/usr/bin/env bash
# Descriptions on the demo's first area through the program: E retypes the
# first line of the first entry's description, F takes another entry's
# description from the FILE_ID.DIZ of its ZIP; after the save the list on
# disk holds both.
#
#   describe.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo
command -v 7zz > /dev/null || { echo "FAIL: 7zz is needed to read the demo's archives" >&2; exit 1; }

e2e_demo describe

area_one
first_entry=$(first_lines "$list1" | head -1)
first_name=$(printf '%s' "${first_entry:0:12}" | sed 's/ *$//')
[[ "$first_entry" == *$'\002'* ]] || fail "the first entry's description has one line only"

# The FILE_ID.DIZ of the first entry after it that is a ZIP holding one, as
# the entry stores it: its lines joined by line-break marks.
zip_index=
index=0
while IFS= read -r line; do
  name=$(printf '%s' "${line:0:12}" | sed 's/ *$//')
  if (( index > 0 )) && [[ "$name" == *.ZIP && -f "$dir1$name" ]]; then
    diz=$(7zz e -so -ssc- "$dir1$name" file_id.diz 2> /dev/null | tr -d '\r' || true)
    if [[ -n "$diz" ]]; then
      zip_index=$index
      zip_name=$name
      break
    fi
  fi
  index=$(( index + 1 ))
done < <(first_lines "$list1")
[[ -n "$zip_index" ]] || fail "area 1 has no ZIP with a FILE_ID.DIZ"
diz_joined=$(printf '%s' "$diz" | awk 'NR > 1 { printf "\002" } { printf "%s", $0 }')

e2e_start_on_demo
wait_for "│  1. General Utilities"
keys Enter
wait_for "File: 1 of $count"

# --- E: line 1 of the first entry retyped ----------------------------------------
keys e
wait_for "Filename : $first_name"
wait_for " 1: "
for _ in $(seq 44); do keys DC; done
keys -l 'Edited in the description editor'
keys Down
wait_for " 2: "
keys Escape
wait_for "Do you wish to save changes? [Y/n]"
keys y
wait_gone "Filename : $first_name"
wait_for "Edited in the description editor"

# --- F: the description of the ZIP from its FILE_ID.DIZ --------------------------
keys Home
for (( i = 0; i < zip_index; i++ )); do keys Down; done
wait_for "File: $(( zip_index + 1 )) of $count"
keys f
wait_for "Filename : $zip_name"
wait_for " 1: $(printf '%s' "$diz" | head -1)"
keys Escape
wait_for "Do you wish to save changes? [Y/n]"
keys y
wait_gone "Filename : $zip_name"

# --- the save, and the list on disk ----------------------------------------------
keys Escape
wait_for "Do you wish to save KOFILES.BBS? [Y/n]"
keys y
wait_for "│  1. General Utilities"

saved_first=$(first_lines "$list1" | head -1)
[[ "${saved_first:0:33}" == "${first_entry:0:33}" ]] ||
  fail "E changed the name, size or date: \"${saved_first:0:33}\""
want=${first_entry:33}
want="Edited in the description editor"$'\002'"${want#*$'\002'}"
[[ "${saved_first:33}" == "$want" ]] || fail "E saved \"${saved_first:33}\", not \"$want\""

saved_zip=$(first_lines "$list1" | grep "^$(printf '%-12s' "$zip_name")" || true)
[[ -n "$saved_zip" ]] || fail "the saved list has no $zip_name entry"
[[ "${saved_zip:33}" == "$diz_joined" ]] ||
  fail "F saved \"${saved_zip:33}\", not the FILE_ID.DIZ \"$diz_joined\""
# The ZIP's continuation lines are gone: its description fits on its first line.
next=$(entry_block "$list1" | grep -A1 "^$(printf '%-12s' "$zip_name")" | tail -1)
[[ "${next:0:1}" != $'\002' ]] || fail "$zip_name kept a continuation line"

[[ $(first_lines "$list1" | wc -l) == "$count" ]] || fail "the saved list lost or gained entries"
[[ $(last_three_bytes "$list1") == 0d0a1a ]] || fail "the saved list does not end in CR LF Ctrl-Z"

# --- the way out -----------------------------------------------------------------
keys Escape
quit_ok
echo "PASS"
