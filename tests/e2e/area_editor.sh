#!/usr/bin/env bash
# The area record editor on the demo BBS: main-menu E, a new description for
# area 1, a new area added, the save on leaving; both are on the main menu
# afterwards and in KOFAREA.DAT. B to a directory whose files cannot be read
# keeps the editor, and then the program, on the old directory.
#
#   area_editor.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo areas

areas=$(( $(stat -c %s "$kofarea") / 256 ))
(( areas < 15 )) || fail "the demo has $areas areas; the new one would be off the first page"
new=$(( areas + 1 ))

# Byte n (from 0) of record r (from 1), in decimal.
record_byte() { od -An -tu1 -j$(( ($1 - 1) * 256 + $2 )) -N1 "$kofarea" | tr -d ' '; }
# The length-prefixed text of record r at the offset of its length byte.
record_text() {
  dd if="$kofarea" bs=1 skip=$(( ($1 - 1) * 256 + $2 + 1 )) count="$(record_byte "$1" "$2")" \
    2>/dev/null
}
old_description=$(record_text 1 2)
[[ -n "$old_description" ]] || fail "area 1 of the demo has no description"

e2e_start_on_demo

wait_for "│  1. $old_description"

# --- the editor ----------------------------------------------------------------
keys e
wait_for "(D) Download Path:"
wait_for "[ C:\\KO\\ ]"
wait_for "File Area 1    of $areas"
wait_for "Area Description: $old_description"

# A new description for area 1: the old text deleted, the new one typed.
keys f
for _ in $(seq 40); do keys DC; done
keys -l "Sysop Tools"
keys Enter
wait_for "Area Description: Sysop Tools"

# A new area behind the last; the record shown stays area 1.
keys a
wait_for "File Area 1    of $new"
keys -
wait_for "File Area $new"
wait_for "Area Description: Untitled File Area"

keys Escape
wait_for "Do you wish to save changes? [Y/n]"
keys y

# --- the main menu reads the areas again -------------------------------------
wait_for "Configure KO-RAM"
wait_for "│  1. Sysop Tools"
wait_for "│ $(printf '%2d' "$new"). Untitled File Area"

# --- KOFAREA.DAT ----------------------------------------------------------------
(( $(stat -c %s "$kofarea") == new * 256 )) || fail "KOFAREA.DAT does not hold $new records"
[[ $(record_text 1 2) == "Sysop Tools" ]] || fail "area 1's description is not saved"
[[ $(record_text "$new" 2) == "Untitled File Area" ]] || fail "the new area is not saved"
[[ $(record_text "$new" 43) == 'C:\KO\' ]] || fail "the new area's download path"
[[ $(record_text "$new" 104) == 'C:\KO\' ]] || fail "the new area's upload path"
[[ $(record_byte "$new" 0) == 5 && $(record_byte "$new" 168) == 1 ]] ||
  fail "the new area's security and search flag"
ls "$c/KO" | grep -qv -e '^CDLISTS$' -e '^FA[0-9]*\.TXT$' -e '^FILES$' -e '^KOFAREA\.DAT$' \
  -e '^KONODE\.DAT$' && fail "a file was left beside KOFAREA.DAT: $(ls "$c/KO")"

# --- B to directories whose files cannot be read ------------------------------
# A KOFAREA.DAT of 3 GB (sparse), and one without a KONODE.DAT beside it: the
# error is shown at once, the editor stays on C:\KO\, and leaving it the
# program goes on with the areas of before.
mkdir -p "$c/BIG" "$c/NONODE"
cp "$c/KO/KONODE.DAT" "$c/BIG/"
truncate -s 3G "$c/BIG/KOFAREA.DAT"
cp "$kofarea" "$c/NONODE/KOFAREA.DAT"
keys e
wait_for "[ C:\\KO\\ ]"
for target in 'BIG:Not enough memory for area info' 'NONODE:No such file or directory'; do
  keys b
  wait_for "Enter KO drive/directory"
  keys Home
  for _ in $(seq 40); do keys DC; done
  keys -l "C:\\${target%%:*}"
  keys Enter
  wait_for "${target#*:}"
  keys Enter
  wait_gone "${target#*:}"
  wait_for "[ C:\\KO\\ ]"
  wait_for "File Area 1    of $new"
done
keys Escape
wait_for "Configure KO-RAM"
wait_for "│  1. Sysop Tools"
[[ ! -f "$work/exit-code" ]] || fail "the program ended after B to an unreadable directory"

esc() {
  keys Escape
  sleep 0.3
}
esc
quit_ok
echo "PASS"
