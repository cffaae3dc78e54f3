#!/usr/bin/env bash
# Keys typed when the program cannot act on them at once, through a real
# terminal: at the "needs an 80 x 25 terminal" notice they are thrown away
# (Enter must not open the hidden area, C not the configuration; only Esc,
# which quits there, is taken); during a header
# run over all areas an Esc waits until the area being worked on is done and
# then stops the run, and does not reach the main menu as a quit question.
#
#   typed_keys.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
make_biglist=$(dirname "$bin")/make_biglist
[[ -x "$make_biglist" ]] || { echo "FAIL: no make_biglist beside the program" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-e2e-keys.XXXXXX")
e2e_tmux "koram-e2e-keys-$$" "$tmp"

# Three areas sharing one big list: loading it takes long enough to type
# during, and its header names the last area that was worked on.
"$make_biglist" 100000 "$tmp" > /dev/null || { echo "FAIL: make_biglist failed" >&2; exit 1; }
kofarea=$tmp/c/KO/KOFAREA.DAT
cat "$kofarea" "$kofarea" "$kofarea" > "$kofarea.3"
mv "$kofarea.3" "$kofarea"
list=$tmp/c/KO/BIG/KOFILES.BBS
work=$tmp/work

header_area() { tr -d '\r' < "$list" | grep -ao "File Area # [0-9]*" | head -1 || true; }

# Waits up to 15 seconds until the program has read every key typed at its
# terminal (none waits there unread).
wait_keys_read() {
  local tty waiting
  tty=$(tmux -L "$sock" display -p -t koram '#{pane_tty}')
  for _ in $(seq 150); do
    waiting=$(perl -MFcntl -e '
      sysopen(my $t, $ARGV[0], O_RDONLY | O_NOCTTY | O_NONBLOCK) or exit 1;
      my $n = pack("i", 0);
      ioctl($t, 0x541B, $n) or exit 1;  # FIONREAD
      print unpack("i", $n);' "$tty") || fail "cannot look at the terminal $tty"
    [[ $waiting == 0 ]] && return 0
    sleep 0.1
  done
  fail "the program did not read the keys typed"
}

# --- a terminal one row short -------------------------------------------------
tmux -L "$sock" new-session -d -s koram -x 80 -y 24 -e LANG=C.UTF-8 \
  -e "KORAM_DRIVES=C=$tmp/c" -c "$work" \
  "\"$bin\"; echo \$? > \"$work/exit-code\"; sleep 30"
wait_for "KORAM needs an 80 x 25 terminal"
keys Enter c
wait_keys_read
tmux -L "$sock" resize-window -t koram -x 80 -y 25
wait_for "Configure KO-RAM"
wait_for "│  3. Big area"
[[ -f "$work/exit-code" ]] && fail "keys typed at the notice ended the program"
screen_text | grep -qF "File area #" && fail "Enter typed at the notice opened an area"
screen_text | grep -qF "CONFIGURATION" && fail "C typed at the notice opened the configuration"

# --- Esc during a header run over all areas -------------------------------------
[[ -z $(header_area) ]] || fail "the list has a header before the run"
# The Esc is typed with the h, so it is surely there while area 1 is worked
# on, however fast that is: the run looks for it once area 1 is done and
# stops. The second Esc then finds the main menu, whose quit question shows
# that the run is over.
keys h Escape Escape
wait_for "Quit! Are you sure?"
[[ $(header_area) == "File Area # 1" ]] ||
  fail "the run went on after area 1: the header says \"$(header_area)\""
keys n
wait_gone "Quit! Are you sure?"
wait_for "Configure KO-RAM"

# --- the way out ---------------------------------------------------------------
keys Escape
quit_ok
echo "PASS"
