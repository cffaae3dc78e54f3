#!/usr/bin/env bash
# The first run of the program in a terminal: it writes KORAM.DAT with the
# defaults and shows the configuration menu, and takes none of its command-line
# options. Walks the menu and both editors, saves one changed option and
# leaves the program.
#
#   config_menu.sh <koram binary> <source dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"

work=$(mktemp -d "${TMPDIR:-/tmp}/koram-e2e-config.XXXXXX")
e2e_tmux "koram-e2e-$$" "$work"

file_size() { stat -c %s "$1"; }
last_byte() { tail -c 1 "$1" | od -An -tu1 | tr -d ' '; }

# Drive C is a directory of the test, with the default BBS directory C:\KO\
# holding a node file and an area file without areas.
mkdir -p "$work/c/KO"
head -c 88 /dev/zero > "$work/c/KO/KONODE.DAT"
: > "$work/c/KO/KOFAREA.DAT"

# The program runs in a directory of its own; its exit code lands in a file.
# The options would end the run after the menu (a sort of every area) or read
# the areas elsewhere, were they taken.
mkdir "$work/run"
tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 -e "KORAM_DRIVES=C=$work/c" \
  -c "$work/run" "\"$bin\" '/DIR=C:\\ELSEWHERE' /SFA; echo \$? > \"$work/exit-code\"; sleep 30"

wait_for "CONFIGURATION"
wait_for "General Options"
wait_for "<ESC> to exit"
[[ -f "$work/run/KORAM.DAT" ]] || fail "the first run wrote no KORAM.DAT"
[[ $(file_size "$work/run/KORAM.DAT") == 610 ]] || fail "KORAM.DAT is not 610 bytes"
[[ $(last_byte "$work/run/KORAM.DAT") == 1 ]] || fail "a new KORAM.DAT does not end in 1"

# General Options: its form, then O toggles the overlays setting.
keys g Enter
wait_for "Directory to KOFAREA.DAT: C:\\KO\\"
wait_for "Put overlays in EMS/Extended: TRUE"
keys O
wait_for "Put overlays in EMS/Extended: FALSE"
keys Escape
wait_for "Do you wish to save changes? [Y/n]"
keys Enter
wait_for "CONFIGURATION"
[[ $(file_size "$work/run/KORAM.DAT") == 610 ]] || fail "the saved KORAM.DAT is not 610 bytes"
[[ $(last_byte "$work/run/KORAM.DAT") == 0 ]] || fail "the overlays byte of KORAM.DAT did not change"

# Colors: the editor opens and Esc without a change asks nothing.
keys c Enter
wait_for "Background Colors"
wait_for "General hilite:"
keys Escape
wait_for "CONFIGURATION"
screen_text | grep -qF "Do you wish" && fail "the colour editor asked about unchanged colours"

# Leaving the menu goes on with the start-up into the main menu, on the BBS
# directory of KORAM.DAT, and the quit question ends it.
keys Escape
wait_for "Configure KO-RAM"
wait_for "[ C:\\KO\\ ]"
sleep 0.3
keys Escape
quit_ok
[[ $(last_byte "$work/run/KORAM.DAT") == 0 ]] || fail "KORAM.DAT changed after the menu"
echo "PASS"
