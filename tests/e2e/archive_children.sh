#!/usr/bin/env bash
# Reading a description never hangs and leaves nothing behind: F on an entry
# whose file is a FIFO returns, for a ZIP read in the program and an ARJ
# handed to 7-Zip alike; Esc breaks off a 7-Zip run that takes too long; when
# the program is ended by SIGTERM while 7-Zip runs, neither 7-Zip nor its
# directory stays; after SIGKILL 7-Zip dies with the program and the next run
# removes the directory.
#
# The 7zz that the last parts run is a stand-in that writes its pid and
# sleeps, so that it is still running when the program is ended.
#
#   archive_children.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo
command -v 7zz > /dev/null || { echo "FAIL: 7zz is needed" >&2; exit 1; }

e2e_demo children
area_one

# Two entries at the end of area 1 whose files are FIFOs, and one whose file
# is an ARJ for the stand-in.
mkfifo "${dir1}PIPE.ZIP" "${dir1}PIPE.ARJ"
: > "${dir1}SLOW.ARJ"
tr -d '\032' < "$list1" > "$list1.new"
printf '%-12s%9s  %s  %s\r\n' PIPE.ZIP 0,000 01-01-95 "A pipe" PIPE.ARJ 0,000 01-01-95 "A pipe" \
  SLOW.ARJ 0,000 01-01-95 "Slow" >> "$list1.new"
printf '\032' >> "$list1.new"
mv "$list1.new" "$list1"
count=$(first_lines "$list1" | wc -l)

# The stand-in for 7-Zip, first on the PATH of the runs that use it.
fake=$tmp/fake
mkdir -p "$fake"
cat > "$fake/7zz" << EOF
#!/bin/sh
echo \$\$ > "$tmp/7zz.pid"
exec sleep 300
EOF
chmod +x "$fake/7zz"

temp=$tmp/temp
mkdir -p "$temp"


# start <path>: the program on the demo with TMPDIR=$temp and that PATH; its
# pid goes to $work/pid, its exit code to $work/exit-code.
start() {
  rm -f "$work/pid" "$work/exit-code" "$tmp/7zz.pid"
  tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
    -e "KORAM_DRIVES=C=$c;D=$d" -e "TMPDIR=$temp" -c "$work" \
    "PATH='$1' sh -c 'echo \$\$ > pid; exec \"$bin\"'; echo \$? > \"$work/exit-code\"; sleep 30"
  wait_for "│  1. General Utilities"
  keys Enter
  wait_for "File: 1 of $count"
}

# to <n>: highlights entry n (from 1) of the list.
to() {
  keys End
  wait_for "File: $count of $count"
  for (( i = count; i > $1; i-- )); do keys Up; done
  wait_for "File: $1 of $count"
}

fake_pid() {
  for _ in $(seq 100); do
    [[ -s "$tmp/7zz.pid" ]] && { cat "$tmp/7zz.pid"; return; }
    sleep 0.1
  done
  fail "the stand-in 7zz never ran"
}

alive() { [[ -e /proc/$1 ]] && ! grep -q ') Z' "/proc/$1/stat" 2> /dev/null; }

# Waits up to 10 seconds for a process to be gone.
wait_dead() {
  for _ in $(seq 100); do
    alive "$1" || return 0
    sleep 0.1
  done
  fail "$2: process $1 is still running"
}

ended() {
  for _ in $(seq 100); do
    [[ -f "$work/exit-code" ]] && return 0
    sleep 0.1
  done
  fail "$1: the program did not end"
}

# --- F on FIFOs, with the real 7zz ------------------------------------------------
start "$PATH"
for n in $(( count - 2 )) $(( count - 1 )); do
  to "$n"
  keys f
  wait_for "No FILE_ID.DIZ or DESC.SDI in file"
  keys Enter
  wait_gone "No FILE_ID.DIZ or DESC.SDI in file"
done

# --- Esc breaks off 7-Zip ------------------------------------------------------------
e2e_next_server
start "$fake:$PATH"
to "$count"
keys f
pid=$(fake_pid)
keys Escape
wait_dead "$pid" "Esc"
screen_text | grep -qF "No FILE_ID.DIZ" && fail "Esc: the archive was reported"
[[ -z "$(ls -A "$temp")" ]] || fail "Esc: left $(ls -A "$temp")"
keys Escape
wait_for "│  1. General Utilities"
keys Escape
quit_ok

# --- SIGTERM while 7-Zip runs ----------------------------------------------------------
e2e_next_server
start "$fake:$PATH"
to "$count"
keys f
pid=$(fake_pid)
[[ -n "$(ls -A "$temp")" ]] || fail "7-Zip was given no directory in TMPDIR"
kill -TERM "$(cat "$work/pid")"
ended SIGTERM
wait_dead "$pid" SIGTERM
[[ -z "$(ls -A "$temp")" ]] || fail "SIGTERM: left $(ls -A "$temp")"

# --- SIGKILL while 7-Zip runs, then the next run ----------------------------------------
e2e_next_server
start "$fake:$PATH"
to "$count"
keys f
pid=$(fake_pid)
kill -KILL "$(cat "$work/pid")"
ended SIGKILL
wait_dead "$pid" SIGKILL
# Something that is not KORAM's own stays.
mkdir "$temp/koram-arc-keep"
e2e_next_server
start "$PATH"
[[ "$(ls -A "$temp")" == koram-arc-keep ]] || fail "the next run left: $(ls -A "$temp")"
keys Escape
wait_for "│  1. General Utilities"
keys Escape
quit_ok
echo "PASS"
