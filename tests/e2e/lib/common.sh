# shellcheck shell=bash disable=SC2154  # kofarea, c and d come from the script
# Shared set-up of the end-to-end scripts, sourced by them (this folder is not
# run as a test itself).

# e2e_program <path>: sets bin to the program's full path, or ends the run.
e2e_program() {
  bin=$(readlink -f "$1")
  [[ -x "$bin" ]] || { echo "no program at $1" >&2; exit 1; }
}

# e2e_make_demo: sets make_demo to the demo generator built beside the
# program, or ends the run.
e2e_make_demo() {
  make_demo=$(dirname "$bin")/make_demo
  [[ -x "$make_demo" ]] || { echo "FAIL: no make_demo beside the program ($make_demo)" >&2; exit 1; }
}

# e2e_demo <word>: a fresh demo BBS in a scratch directory of its own, with
# the tmux session's server set up (e2e_tmux); the word names the directory
# and the socket. Sets tmp, demo, work, c and d (the two drives) and kofarea.
e2e_demo() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-e2e-$1.XXXXXX")
  e2e_tmux "koram-e2e-$1-$$" "$tmp"
  demo=$tmp/bbs
  work=$tmp/work
  c=$demo/c
  d=$demo/cdrom
  "$make_demo" "$demo" "$work" > /dev/null || { echo "FAIL: make_demo failed" >&2; exit 1; }
  kofarea=$c/KO/KOFAREA.DAT
}

# --- the program in a tmux session ------------------------------------------
# e2e_tmux <socket name> <scratch dir>: the session "koram" runs on its own
# tmux server; at exit the server is stopped and the scratch dir removed.
# Defines screen_text, fail (with the screen), wait_for, wait_gone, keys and
# wait_exit_ok.
e2e_tmux() {
  sock=$1
  e2e_sock_base=$1
  e2e_scratch=$2
  trap e2e_tmux_cleanup EXIT
}
# e2e_next_server: stops the tmux server of the last run and gives the next
# session a server of its own. A session started at once on the old server
# can meet it still going away ("server exited unexpectedly").
e2e_next_server() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  e2e_server_n=$((${e2e_server_n:-0} + 1))
  sock=$e2e_sock_base-$e2e_server_n
}
e2e_tmux_cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$e2e_scratch"
}

screen_text() { tmux -L "$sock" capture-pane -p -t koram; }

# e2e_start_on_demo: the program started on the demo of e2e_demo in an 80 x 25
# session, in its work directory; the exit code goes to $work/exit-code.
e2e_start_on_demo() {
  tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
    -e "KORAM_DRIVES=C=$c;D=$d" -c "$work" \
    "\"$bin\"; echo \$? > \"$work/exit-code\"; sleep 30"
}

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen_text >&2 || true
  exit 1
}

# Waits up to 15 seconds for text to be on the screen.
wait_for() {
  local text=$1
  for _ in $(seq 150); do
    if screen_text 2>/dev/null | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "\"$text\" never appeared"
}

# Waits up to 15 seconds for text to leave the screen.
wait_gone() {
  local text=$1
  for _ in $(seq 150); do
    if ! screen_text 2>/dev/null | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "\"$text\" stayed on the screen"
}

keys() { tmux -L "$sock" send-keys -t koram "$@"; }

# Waits up to 10 seconds for the file the session writes the program's exit
# code to; the code must be 0.
wait_exit_ok() {
  local file=$1 code
  for _ in $(seq 100); do
    [[ -f "$file" ]] && break
    sleep 0.1
  done
  [[ -f "$file" ]] || fail "the program did not end"
  code=$(cat "$file")
  [[ "$code" == 0 ]] || fail "exit code $code"
}

# quit_ok: at the main menu's "Quit! Are you sure?" question, yes; the program
# of e2e_start_on_demo must then end with code 0.
quit_ok() {
  wait_for "Quit! Are you sure? [Y/n]"
  keys Enter
  wait_exit_ok "$work/exit-code"
}

# --- reading file lists -----------------------------------------------------
# The lines of a list from its first entry line on (the header block left
# out), without CR and Ctrl-Z bytes.
entry_block() {
  tr -d '\r\032' < "$1" | awk '
    !started && (substr($0, 18, 1) == "," && length($0) >= 18 || toupper(substr($0, 15, 7)) == "OFFLINE") { started = 1 }
    started { print }'
}
# The first lines of a list's entries (continuation lines left out).
first_lines() { entry_block "$1" | awk 'substr($0, 1, 1) != "\002"'; }

# The last three bytes of a file in hex ("0d0a1a" for a list's CR LF Ctrl-Z).
last_three_bytes() { tail -c 3 "$1" | od -An -tx1 | tr -d ' '; }

# --- a small BBS made by a script ---------------------------------------------
# A KOFAREA.DAT record: description and download path, every other field zero.
area_record() {
  local desc=$1 path=$2
  printf '\0\0'
  printf "\\$(printf %03o "${#desc}")%s" "$desc"
  head -c $((40 - ${#desc})) /dev/zero
  printf "\\$(printf %03o "${#path}")%s" "$path"
  head -c $((60 - ${#path})) /dev/zero
  head -c $((256 - 104)) /dev/zero
}

# --- reading the demo BBS ---------------------------------------------------
# These read $kofarea (the area file) and map drives C: and D: to $c and $d,
# all three set by the script.

# The download path of record n (from 1), as stored.
record_path() {
  local n=$1 len
  len=$(od -An -tu1 -j$(( (n - 1) * 256 + 43 )) -N1 "$kofarea" | tr -d ' ')
  dd if="$kofarea" bs=1 skip=$(( (n - 1) * 256 + 44 )) count="$len" 2>/dev/null
}
cdrom_flag() { od -An -tu1 -j$(( ($1 - 1) * 256 + 167 )) -N1 "$kofarea" | tr -d ' '; }
# A DOS path on C: or D: as the host path.
host() {
  local p=${1//\\//}
  case ${p:0:1} in C|c) echo "$c${p:2}" ;; D|d) echo "$d${p:2}" ;; esac
}

# Area 1 of the demo: its directory as a host path (dir1), its list (list1)
# and the number of entries in the list (count). Fails when there is no list.
area_one() {
  dir1=$(host "$(record_path 1)")
  list1=${dir1}KOFILES.BBS
  [[ -f "$list1" ]] || fail "the demo has no list for area 1 ($list1)"
  count=$(first_lines "$list1" | wc -l)
}
