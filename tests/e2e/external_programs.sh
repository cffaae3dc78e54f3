#!/usr/bin/env bash
# The external programs on the demo's first area: F2 (less, the default
# viewer) shows the highlighted file and the area's screen comes back whole
# after it; F1 (the shell) says how to return and both "exit" and "EXIT"
# return, in sh and in bash (which reads the user's ~/.bashrc all the same); a
# shell killed while it holds the terminal, a program that leaves the terminal
# raw and dies on a signal, and a program that stops (continued once, ended
# the second time) still give the screen and working keys back; a program
# gets no descriptor but 0, 1 and 2; a command that is not there is named in
# an error window; Ctrl-D then Esc runs nothing; at the end the terminal's
# modes are those of before.
#
#   external_programs.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo

e2e_demo extprog

area_one

# The first entry whose file lies in the area's own directory.
picked=
index=0
while IFS= read -r line; do
  name=$(printf '%s' "${line:0:12}" | sed 's/ *$//')
  if [[ -n "$name" && -f "$dir1$name" ]]; then
    picked=$index
    break
  fi
  index=$(( index + 1 ))
done < <(first_lines "$list1")
[[ -n "$picked" ]] || fail "area 1 has no entry with its file"

# Entry n (F1 is 1) of the programs table in KORAM.DAT.
config=$work/KORAM.DAT
set_program() {
  printf '%s\0' "$2" | dd of="$config" bs=1 seek=$(( 189 + ($1 - 1) * 42 )) conv=notrunc 2> /dev/null
}
# F3: a program that leaves the terminal raw and without echo, and is killed.
set_program 3 'stty raw -echo; : > f3-ran; kill -KILL $$'
# F4 stops once and is continued; F5 stops twice and is ended.
set_program 4 'kill -STOP $$; : > f4-continued'
set_program 5 'kill -STOP $$; kill -STOP $$; : >f5-on'
# F6: a program whose descriptors are looked at while it runs.
set_program 6 'exec sleep 60'
# F7: a program that is not there.
set_program 7 'koram-no-such-viewer +f'

# less shows the binary file without asking first, under a prompt of its own.
tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
  -e "KORAM_DRIVES=C=$c;D=$d" -e COMSPEC=/bin/sh -e "LESS=-f -PsVIEWING-THE-FILE" -c "$work" \
  "stty -g > before; \"$bin\"; code=\$?; stty -g > after; echo \$code > \"$work/exit-code\"; sleep 30"
wait_for "│  1. General Utilities"
keys Enter
wait_for "File: 1 of $count"
keys Home
for (( i = 0; i < picked; i++ )); do keys Down; done
wait_for "File: $(( picked + 1 )) of $count"

# The area's screen below the status rows that show the time and memory.
area_screen() { screen_text | tail -n +2 | sed '2d'; }
before=$(area_screen)

# --- F2: the viewer, and the screen back whole -----------------------------------
keys F2
wait_for "VIEWING-THE-FILE"
screen_text | grep -qF "File: $(( picked + 1 )) of $count" && fail "F2: the area's screen stayed"
keys q
wait_for "File: $(( picked + 1 )) of $count"
[[ $(area_screen) == "$before" ]] || fail "F2: the screen did not come back whole"

# --- F1: the shell, left with exit, and again with EXIT -------------------------
for word in exit EXIT; do
  keys F1
  wait_for "Type EXIT or exit to return to KO-RAM!"
  keys -l "echo \"in the \$((6 * 7)) shell before $word\""
  keys Enter
  wait_for "in the 42 shell before $word"
  keys -l "$word"
  keys Enter
  wait_for "File: $(( picked + 1 )) of $count"
  [[ $(area_screen) == "$before" ]] || fail "F1, $word: the screen did not come back whole"
done

# --- F1 again: the shell killed while it holds the terminal's foreground --------
# A shell with job control makes its own process group the terminal's
# foreground; killed, it cannot give the terminal back, and the program must
# take it back or its next read of a key would end it.
keys F1
wait_for "Type EXIT or exit to return to KO-RAM!"
keys -l 'echo $$ > shell-pid'
keys Enter
for _ in $(seq 50); do [[ -s "$work/shell-pid" ]] && break; sleep 0.1; done
[[ -s "$work/shell-pid" ]] || fail "the shell did not write its pid"
kill -KILL "$(cat "$work/shell-pid")"
wait_for "File: $(( picked + 1 )) of $count"
keys Down
wait_for "File: $(( picked + 2 )) of $count"
keys Up
wait_for "File: $(( picked + 1 )) of $count"
[[ ! -f "$work/exit-code" ]] || fail "the program ended after the shell was killed"
[[ $(area_screen) == "$before" ]] || fail "F1 killed: the screen did not come back whole"

# --- F3: raw mode and SIGKILL -----------------------------------------------------
keys F3
for _ in $(seq 50); do [[ -f "$work/f3-ran" ]] && break; sleep 0.1; done
[[ -f "$work/f3-ran" ]] || fail "F3 did not run"
wait_for "File: $(( picked + 1 )) of $count"
[[ $(area_screen) == "$before" ]] || fail "F3: the screen did not come back whole"
keys Down
wait_for "File: $(( picked + 2 )) of $count"
keys Up
wait_for "File: $(( picked + 1 )) of $count"

# --- F4 and F5: a program that stops ----------------------------------------------
keys F4
for _ in $(seq 50); do [[ -f "$work/f4-continued" ]] && break; sleep 0.1; done
[[ -f "$work/f4-continued" ]] || fail "F4 was not continued after it stopped"
wait_for "File: $(( picked + 1 )) of $count"
keys F5
wait_for "File: $(( picked + 1 )) of $count"
keys Down
wait_for "File: $(( picked + 2 )) of $count"
keys Up
wait_for "File: $(( picked + 1 )) of $count"
[[ ! -f "$work/f5-on" ]] || fail "F5 went on after it stopped a second time"
[[ $(area_screen) == "$before" ]] || fail "F5: the screen did not come back whole"

# --- F6: only standard input, output and error reach the program ------------------
keys F6
koram_pid=$(pgrep -P "$(tmux -L "$sock" display -p -t koram '#{pane_pid}')" -x koram)
sleeper=
for _ in $(seq 50); do
  sleeper=$(pgrep -P "$koram_pid" -x sleep || true)
  [[ -n "$sleeper" ]] && break
  sleep 0.1
done
[[ -n "$sleeper" ]] || fail "F6 did not start"
fds=$(ls /proc/"$sleeper"/fd | sort -n | tr '\n' ' ')
kill "$sleeper"
wait_for "File: $(( picked + 1 )) of $count"
[[ $fds == "0 1 2 " ]] || fail "the program got other descriptors: $fds"

# --- F7: a program that is not installed -------------------------------------------
keys F7
wait_for "Command not found"
screen_text | grep -qF "koram-no-such-viewer" || fail "F7: the window does not name the command"
keys Enter
wait_gone "Command not found"
[[ $(area_screen) == "$before" ]] || fail "F7: the screen did not come back whole"

# --- Ctrl-D then Esc: nothing runs -------------------------------------------------
keys C-d
wait_for "EXTERNAL PROGRAMS"
screen_text | grep -qF "F1  COMSPEC" || fail "the menu does not show the F1 entry"
keys Escape
wait_gone "EXTERNAL PROGRAMS"
# Keys typed after the Esc move the highlight only once the Esc has been
# dealt with; a shell started by it would have taken them instead.
keys Down
wait_for "File: $(( picked + 2 )) of $count"
keys Up
wait_for "File: $(( picked + 1 )) of $count"
screen_text | grep -qF "Type EXIT" && fail "Ctrl-D then Esc started the shell"
[[ $(area_screen) == "$before" ]] || fail "Ctrl-D, Esc: the screen is not as it was"

# --- the way out, and the terminal as it was ---------------------------------------
keys Escape
wait_for "│  1. General Utilities"
keys Escape
quit_ok
cmp -s "$work/before" "$work/after" ||
  fail "terminal modes changed: $(cat "$work/before") -> $(cat "$work/after")"

# --- bash as the interpreter: EXIT returns, and ~/.bashrc is read ------------------
if [[ -x /bin/bash ]]; then
  e2e_next_server
  rm -f "$work/exit-code"
  mkdir -p "$tmp/home"
  printf '%s\n' 'PS1="bashrc-was-read\$ "' > "$tmp/home/.bashrc"
  tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
    -e "KORAM_DRIVES=C=$c;D=$d" -e COMSPEC=/bin/bash -e "HOME=$tmp/home" -c "$work" \
    "\"$bin\"; echo \$? > \"$work/exit-code\"; sleep 30"
  wait_for "│  1. General Utilities"
  keys Enter
  wait_for "File: 1 of $count"
  keys F1
  wait_for "bashrc-was-read$"
  keys -l 'EXIT'
  keys Enter
  wait_for "File: 1 of $count"
  keys Escape
  wait_for "│  1. General Utilities"
  keys Escape
  quit_ok
fi
echo "PASS"
