#!/usr/bin/env bash
# What the terminal a sysop starts in meets: one too small says its size and
# what to do, and Esc quits only on the main menu, where nothing unsaved can
# be lost; a terminal type the system does not know is named, with the TERM
# to try instead; NO_COLOR draws the screen without colours.
#
#   terminal_setup.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo terminal

esc() {
  keys Escape
  sleep 0.3
}
resize() { tmux -L "$sock" resize-window -t koram -x "$1" -y "$2"; }
# The program of e2e_start_on_demo, started in a terminal of the given size.
start_sized() {
  tmux -L "$sock" new-session -d -s koram -x "$1" -y "$2" -e LANG=C.UTF-8 \
    -e "KORAM_DRIVES=C=$c;D=$d" -c "$work" \
    "\"$bin\"; echo \$? > \"$work/exit-code\"; sleep 30"
}
stop_session() {
  e2e_next_server
  rm -f "$work/exit-code"
}

# --- too small at start-up: Esc quits with code 0 ---------------------------------
start_sized 60 20
wait_for "KORAM needs an 80 x 25 terminal; this one is 60 x 20."
wait_for "Resize to 80 x 25, or press Esc to quit"
esc
wait_exit_ok "$work/exit-code"
stop_session

# --- made too small in an area: only a larger terminal goes on -------------------
start_sized 80 25
wait_for "│  1. General Utilities"
keys Enter
wait_for "File area # 1"
resize 70 22
wait_for "this one is 70 x 22."
wait_for "Resize to 80 x 25 to go on"
esc
keys Enter
sleep 0.5
[[ ! -f "$work/exit-code" ]] || fail "the program ended at the notice in an area"
resize 80 25
wait_for "File area # 1"
# Nothing typed at the notice reached the area.
[[ $(screen_text) != *"Do you wish to save"* ]] || fail "a key typed at the notice was taken"
# Back on the main menu a too small terminal offers Esc again.
esc
wait_for "│  1. General Utilities"
resize 50 10
wait_for "Resize to 80 x 25, or press Esc to quit"
esc
wait_exit_ok "$work/exit-code"
stop_session

# --- NO_COLOR: no colour in what is sent to the terminal ---------------------------
# Any SGR parameter that sets a colour other than the white on black that
# monochrome drawing pins.
colour_sgr=$'\e\\[([0-9;]*;)?(3[0-68]|4[1-8]|9[0-7]|10[0-7])[;m]'
for no_color in "" 1; do
  tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 -e "NO_COLOR=$no_color" \
    -e "KORAM_DRIVES=C=$c;D=$d" -c "$work" \
    "\"$bin\"; echo \$? > \"$work/exit-code\"; sleep 30"
  wait_for "│  1. General Utilities"
  coloured=$(tmux -L "$sock" capture-pane -p -e -t koram | grep -cE "$colour_sgr" || true)
  if [[ -z "$no_color" ]]; then
    (( coloured > 0 )) || fail "no colours drawn without NO_COLOR"
  else
    (( coloured == 0 )) || fail "colours drawn with NO_COLOR=1"
  fi
  esc
  quit_ok
  stop_session
done

# --- a terminal type the system does not know ------------------------------------------
tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
  -e "KORAM_DRIVES=C=$c;D=$d" -c "$work" \
  "TERM=no-such-terminal \"$bin\"; echo \$? > \"$work/exit-code\"; sleep 30"
# The line is longer than the terminal: its parts are looked for one by one.
wait_for "the terminal type \"no-such-terminal\" is not"
wait_for "known; try TERM=xterm-256color"
for _ in $(seq 100); do
  [[ -f "$work/exit-code" ]] && break
  sleep 0.1
done
[[ $(cat "$work/exit-code" 2>/dev/null) == 2 ]] || fail "exit code $(cat "$work/exit-code" 2>/dev/null)"

stop_session

# --- the BBS directory on a drive KORAM_DRIVES does not map ----------------------------
# Explained on the terminal the screen hands back, before the areas are read.
tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
  -e "KORAM_DRIVES=D=$d" -c "$work" \
  "\"$bin\"; echo \$? > \"$work/exit-code\"; sleep 30"
wait_for "Drive C: is not mapped; set KORAM_DRIVES (for example C=/srv/bbs/c)"
for _ in $(seq 100); do
  [[ -f "$work/exit-code" ]] && break
  sleep 0.1
done
[[ $(cat "$work/exit-code" 2>/dev/null) == 24 ]] || fail "exit code $(cat "$work/exit-code" 2>/dev/null)"

echo "terminal_setup: ok"
