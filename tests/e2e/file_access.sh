#!/usr/bin/env bash
# KORAM's files as a real system has them, tried through the program's batch
# runs: files the user may not read (as another user, since root may read
# everything), FIFOs, devices and directories in the places of files, links
# out of the BBS's drives, and lists held by another program (in a terminal,
# where the "in use" countdown shows). Every run must end, with the right
# code and a report that names the file and the reason; no file outside the
# drives, and no file the user could not read, is ever written.
#
#   file_access.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
hold_lock=$(dirname "$bin")/hold_lock
[[ -x "$hold_lock" ]] || { echo "FAIL: no hold_lock beside the program ($hold_lock)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-e2e-files.XXXXXX")
e2e_tmux "koram-e2e-files-$$" "$tmp"
chmod 755 "$tmp"

c=$tmp/c        # drive C
run=$tmp/run    # the current directory: KORAM.DAT, koram.err, koram.bbs
out=$tmp/out    # what a run printed
export KORAM_DRIVES="C=$c"

# --- another user -------------------------------------------------------------
# Root reads every file whatever its permissions, so the permission cases run
# the program as nobody. Not being root, the user is already unprivileged.
as_user=()
other_user=yes
if [[ $(id -u) == 0 ]]; then
  if id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null; then
    as_user=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups --)
  elif id nobody > /dev/null 2>&1 && command -v runuser > /dev/null; then
    as_user=(runuser -u nobody --)
  else
    other_user=no
    echo "SKIP: the permission cases: running as root with no user nobody to become" >&2
  fi
fi

# --- a small BBS ----------------------------------------------------------------
# A list of two entries; no header block.
list_text() {
  printf '%-12s%9s  %-8s  %s\r\n' "ONE$1.ZIP" "    1,234" "01-01-95" "First file of area $1"
  printf '%-12s%9s  %-8s  %s\r\n' "TWO$1.ZIP" "    5,678" "02-01-95" "Second file of area $1"
  printf '\032'
}

# Areas 1 and 2 in C:\FILES\A<n>\; area 3 has no path at all, so its list is
# "\kofiles.bbs", on the drive of the current directory.
make_bbs() {
  rm -rf "$c"
  mkdir -p "$c/KO" "$c/FILES/A1" "$c/FILES/A2"
  head -c 88 /dev/zero > "$c/KO/KONODE.DAT"
  { area_record "Area one" 'C:\FILES\A1'; area_record "Area two" 'C:\FILES\A2'
    area_record "Area three" ''; } > "$c/KO/KOFAREA.DAT"
  list_text 1 > "$c/FILES/A1/KOFILES.BBS"
  list_text 2 > "$c/FILES/A2/KOFILES.BBS"
  list_text 3 > "$c/kofiles.bbs"
  rm -f "$run/koram.err" "$run/koram.bbs"
  # Open to the other user, as a shared BBS tree is.
  chmod -R a+rwX "$c"
  chmod 777 "$run"
}
list1=$c/FILES/A1/KOFILES.BBS
list2=$c/FILES/A2/KOFILES.BBS
has_header() { grep -qa "File Area # $2" "$1"; }

# koram [as] <args...>: a batch run in $run with no terminal, its output in
# $out and its exit code in $code. A run that does not end within 30 seconds
# fails the test.
koram() {
  local prefix=()
  if [[ ${1:-} == as ]]; then
    prefix=("${as_user[@]}")
    shift
  fi
  set +e
  (cd "$run" && timeout 30 "${prefix[@]}" "$bin" "$@" < /dev/null > "$out" 2>&1)
  code=$?
  set -e
  [[ $code != 124 ]] || fail "koram $* did not end: $(cat "$out")"
}
expect_code() { [[ $code == "$1" ]] || fail "$2: exit code $code, not $1: $(cat "$out")"; }
expect_out() { grep -qF -- "$1" "$out" || fail "$2: no \"$1\" in: $(cat "$out")"; }
# koram.err holds an entry of the path and the reason.
expect_logged() {
  tr -d '\r' < "$run/koram.err" 2> /dev/null | grep -A1 -xF -- "$1" | grep -qxF -- "$2" ||
    fail "$3: no entry \"$1\" / \"$2\" in koram.err: $(cat "$run/koram.err" 2> /dev/null)"
}
mkdir -p "$run" "$tmp/outside"

# --- the first run without a terminal -------------------------------------------
make_bbs
# A batch run (from cron) writes nothing where there are no settings, and says
# where it looked.
koram /HA
expect_code 1 "batch run without settings"
expect_out "no KORAM.DAT in $run; nothing done." "batch run without settings"
[[ -e "$run/KORAM.DAT" ]] && fail "batch run without settings: KORAM.DAT written"
has_header "$list1" 1 && fail "batch run without settings: the lists were changed"
# A start without options writes the defaults and says they are to be set.
koram
expect_code 2 "first run"
expect_out "KORAM.DAT was created with the default settings." "first run"
expect_out "koram /C" "first run"
grep -qF "need a terminal" "$out" && fail "first run: still speaks of the screens: $(cat "$out")"
[[ $(stat -c %s "$run/KORAM.DAT") == 610 ]] || fail "first run: KORAM.DAT not written"
has_header "$list1" 1 && fail "first run: the options of the command line were taken"

# From now on the batch runs work: the header run writes every list.
koram /HA
expect_code 0 "header run"
has_header "$list1" 1 && has_header "$list2" 2 || fail "header run: the lists have no header"
cp "$run/KORAM.DAT" "$tmp/settings.dat"
settings=$(md5sum < "$run/KORAM.DAT")

# --- files the user may not read ------------------------------------------------
if [[ $other_user == yes ]]; then
  # KORAM.DAT: an error that names it, never the defaults written over it.
  make_bbs
  chmod 600 "$run/KORAM.DAT"
  koram as /HA
  expect_code 1 "unreadable KORAM.DAT"
  expect_out "Error reading KORAM.DAT" "unreadable KORAM.DAT"
  expect_out "Permission denied" "unreadable KORAM.DAT"
  [[ $(md5sum < "$run/KORAM.DAT") == "$settings" ]] || fail "unreadable KORAM.DAT was rewritten"
  [[ $(stat -c %u "$run/KORAM.DAT") == "$(id -u)" ]] || fail "unreadable KORAM.DAT changed hands"
  chmod 644 "$run/KORAM.DAT"

  # KONODE.DAT and KOFAREA.DAT: their exit codes at once, no waiting.
  for f in KONODE.DAT:24 KOFAREA.DAT:22; do
    name=${f%:*}
    make_bbs
    chmod 600 "$c/KO/$name"
    koram as /HA
    expect_code "${f#*:}" "unreadable $name"
    expect_logged "C:\\KO\\${name,,}" "Permission denied" "unreadable $name"
  done

  # A list: logged, and the run goes on with the next area.
  make_bbs
  chmod 600 "$list1"
  koram as /HA
  # The run goes on, and ends with 3: one area was not done.
  expect_code 3 "unreadable list"
  expect_out "1 area not done; see koram.err" "unreadable list"
  expect_logged 'C:\FILES\A1\kofiles.bbs' "Permission denied" "unreadable list"
  has_header "$list2" 2 || fail "unreadable list: the run did not go on to area 2"
  has_header "$list1" 1 && fail "unreadable list was written"
fi

# --- FIFOs, devices and directories in the places of files -----------------------
make_bbs
rm "$run/KORAM.DAT"
for kind in fifo dir zero; do
  case $kind in
    fifo) mkfifo "$run/KORAM.DAT"; why="Not a regular file" ;;
    dir) mkdir "$run/KORAM.DAT"; why="Is a directory" ;;
    zero) ln -s /dev/zero "$run/KORAM.DAT"; why="Not a regular file" ;;
  esac
  koram /HA
  expect_code 1 "KORAM.DAT as $kind"
  expect_out "Error reading KORAM.DAT" "KORAM.DAT as $kind"
  expect_out "$why" "KORAM.DAT as $kind"
  rm -rf "$run/KORAM.DAT"
done
cp "$tmp/settings.dat" "$run/KORAM.DAT"

for f in KONODE.DAT:24 KOFAREA.DAT:22; do
  name=${f%:*}
  make_bbs
  rm "$c/KO/$name"
  mkfifo "$c/KO/$name"
  koram /HA
  expect_code "${f#*:}" "$name as a FIFO"
  expect_logged "C:\\KO\\${name,,}" "Not a regular file" "$name as a FIFO"
done

# A list, the external-area file, the error log and FA1.TXT: the run goes on.
make_bbs
rm "$list1"
mkfifo "$list1" "$run/koram.bbs"
koram /HA
expect_code 3 "list as a FIFO"
expect_logged 'C:\FILES\A1\kofiles.bbs' "Not a regular file" "list as a FIFO"
has_header "$list2" 2 || fail "list as a FIFO: the run did not go on to area 2"
rm "$run/koram.err"
mkfifo "$run/koram.err"
koram /HA
# Area 1's list is still the FIFO: the run ends, with 3, and the FIFO is left.
expect_code 3 "koram.err as a FIFO"
[[ -p "$run/koram.err" ]] || fail "koram.err as a FIFO was replaced"
rm "$run/koram.err"
# ONE1.ZIP is in no directory, so verifying area 1 looks into FA1.TXT.
rm "$list1"
list_text 1 > "$list1"
mkfifo "$c/KO/FA1.TXT"
koram /V1
expect_code 0 "FA1.TXT as a FIFO"

# --- links -----------------------------------------------------------------------
# A list that is a link out of every drive is read, but never written through.
make_bbs
list_text 9 > "$tmp/outside/passwd"
outside=$(md5sum < "$tmp/outside/passwd")
rm "$list1"
ln -s "$tmp/outside/passwd" "$list1"
# One that leads to a file inside a drive is written through, and stays a link.
mv "$list2" "$c/FILES/shared.bbs"
ln -s "$c/FILES/shared.bbs" "$list2"
koram /HA
expect_code 3 "links"
[[ $(md5sum < "$tmp/outside/passwd") == "$outside" ]] || fail "a file outside the drives was written"
expect_logged 'C:\FILES\A1\kofiles.bbs' "Link leads outside the mapped drives" "outside link"
has_header "$c/FILES/shared.bbs" 2 || fail "a link inside the drive was not written through"
[[ -L "$list1" && -L "$list2" ]] || fail "a link was replaced by a file"

# "\kofiles.bbs" lies on the drive of the current directory: from inside C:
# it is C:\kofiles.bbs; from outside every drive it is no file at all.
make_bbs
koram /H3
expect_code 0 "area 3 from outside the drives"
has_header "$c/kofiles.bbs" 3 && fail "\\kofiles.bbs was found outside the drives"
mkdir -p "$c/RUN"
cp "$run/KORAM.DAT" "$c/RUN/"
(cd "$c/RUN" && timeout 30 "$bin" /H3 < /dev/null > "$out" 2>&1) || fail "area 3 from C: $(cat "$out")"
has_header "$c/kofiles.bbs" 3 || fail "\\kofiles.bbs is not C:\\kofiles.bbs from inside C:"

# --- a list held by another program, in a terminal ----------------------------------
# In a terminal a batch run shows the countdown for the held list, gives it up
# after four tries and logs that.
make_bbs
before=$(md5sum < "$list1")
coproc HOLD { "$hold_lock" "$list1"; }
read -r -u "${HOLD[0]}" held || true
[[ ${held:-} == locked ]] || fail "hold_lock did not lock $list1"
tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 -e "KORAM_DRIVES=$KORAM_DRIVES" \
  -c "$run" "\"$bin\" /H1; echo \$? > \"$tmp/code\"; sleep 60"
wait_for "is in use by another program."
wait_for "One moment please, I will try to read it again."
for _ in $(seq 300); do [[ -f "$tmp/code" ]] && break; sleep 0.1; done
[[ $(cat "$tmp/code" 2> /dev/null) == 3 ]] || fail "held list: the run did not end with 3"
hold_pid=$HOLD_PID
eval "exec ${HOLD[1]}>&-"
wait "$hold_pid" || true
expect_logged 'C:\FILES\A1\kofiles.bbs' "is in use by another program." "held list"
expect_logged "is in use by another program." 'Area 1: C:\FILES\A1\kofiles.bbs' "held list"
[[ $(md5sum < "$list1") == "$before" ]] || fail "the held list was written"
e2e_next_server

# A list the user may not read brings no countdown: the run ends at once.
if [[ $other_user == yes ]]; then
  make_bbs
  chmod 600 "$list1"
  rm -f "$tmp/code"
  tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
    -e "KORAM_DRIVES=$KORAM_DRIVES" -c "$run" \
    "${as_user[*]} \"$bin\" /H1; echo \$? > \"$tmp/code\"; sleep 60"
  for _ in $(seq 100); do [[ -f "$tmp/code" ]] && break; sleep 0.1; done
  [[ $(cat "$tmp/code" 2> /dev/null) == 3 ]] || fail "unreadable list in a terminal: not ended with 3"
  expect_logged 'C:\FILES\A1\kofiles.bbs' "Permission denied" "unreadable list in a terminal"
  e2e_next_server
fi

echo "PASS"
