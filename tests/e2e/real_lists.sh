#!/usr/bin/env bash
# Lists as real BBSes have them, through every batch run: a description line
# of 512 characters, a continuation line that holds only the line-break mark,
# an upload the BBS appended behind the list's Ctrl-Z (with a continuation
# line, after 127 bytes of Ctrl-Z padding) and junk text there, and another
# program's FILES.BBS without size and date columns. Nothing of an entry is
# ever lost, the junk is named in koram.err, the header run leaves the
# FILES.BBS alone, and a second round of runs changes nothing.
#
#   real_lists.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-e2e-lists.XXXXXX")
e2e_tmux "koram-e2e-lists-$$" "$tmp"

c=$tmp/c      # drive C
run=$tmp/run  # the current directory: KORAM.DAT, koram.err
out=$tmp/out  # what a run printed
export KORAM_DRIVES="C=$c"
mkdir -p "$c/KO" "$c/FILES/A1" "$c/FILES/A2" "$run"

head -c 88 /dev/zero > "$c/KO/KONODE.DAT"
{ area_record "Real list" 'C:\FILES\A1'; area_record "Other layout" 'C:\FILES\A2'; } > "$c/KO/KOFAREA.DAT"

# koram <args...>: a batch run in $run with no terminal, its output in $out and
# its exit code in $code.
koram() {
  set +e
  (cd "$run" && timeout 60 "$bin" "$@" < /dev/null > "$out" 2>&1)
  code=$?
  set -e
  [[ $code != 124 ]] || fail "koram $* did not end: $(cat "$out")"
}
expect_code() { [[ $code == "$1" ]] || fail "$2: exit code $code, not $1: $(cat "$out")"; }

# --- area 1: a list with every case --------------------------------------------
M=$'\002'
entry() { printf '%-12s%9s  %-8s  %s' "$1" "$2" "$3" "$4"; }
# Files on disk whose sizes the entries give, so the size check changes nothing.
for f in LONG.ZIP:1234 MARKS.ZIP:2345 PLAIN.ZIP:3456 UPLOAD.ZIP:4567; do
  head -c "${f#*:}" /dev/zero > "$c/FILES/A1/${f%:*}"
done
long_desc="A description of 512 characters${M}$(printf 'x%.0s' $(seq 480))"
long=$(entry LONG.ZIP 1,234 03-01-95 "$long_desc")
marks=$(entry MARKS.ZIP 2,345 01-01-95 "Pieces of a description")
plain=$(entry PLAIN.ZIP 3,456 02-01-95 "Plain")
upload=$(entry UPLOAD.ZIP 4,567 04-01-95 "Uploaded while the list ended in a Ctrl-Z")
{
  printf 'Our files\r\n\r\n'
  printf '%s\r\n' "$long" "$marks" "${M}one" "$M" "${M}two" "$plain"
  head -c 127 /dev/zero | tr '\0' '\032'
  printf '%s\r\n' "$upload" "${M}its second line" "Some junk text"
} > "$c/FILES/A1/KOFILES.BBS"
list1=$c/FILES/A1/KOFILES.BBS

# --- area 2: another program's FILES.BBS ---------------------------------------
for i in $(seq 40); do printf 'FILE%02d.ZIP   Description of file %d\r\n' "$i" "$i"; done \
  > "$c/FILES/A2/KOFILES.BBS"
list2=$c/FILES/A2/KOFILES.BBS
before2=$(md5sum < "$list2")

# The first run writes KORAM.DAT and ends; the runs after it work.
koram
[[ -f "$run/KORAM.DAT" ]] || fail "KORAM.DAT was not written: $(cat "$out")"

# Every line of an entry, whatever the run did to the order and the header.
entry_lines() { tr -d '\r\032' < "$list1" | grep -v -e '^Our files$' -e '^$' | grep -e '^\(LONG\|MARKS\|PLAIN\|UPLOAD\)' -e "^$M" | sort; }
want=$(printf '%s\n' "$long" "$marks" "${M}one" "$M" "${M}two" "$plain" "$upload" "${M}its second line" | sort)

for opt in /SF1 /SA1 /SD1 /V1 /A1 /H1; do
  koram "$opt"
  expect_code 0 "$opt"
  [[ $(entry_lines) == "$want" ]] || fail "$opt lost or changed lines of the entries:
$(diff <(echo "$want") <(entry_lines) | cat -v)"
  [[ $(tr -cd '\032' < "$list1" | wc -c) == 1 && $(tail -c 1 "$list1" | od -An -tx1 | tr -d ' ') == 1a ]] ||
    fail "$opt: the list does not end in its one Ctrl-Z"
  grep -q "UPLOAD.ZIP.*<No Description Available>" "$list1" && fail "$opt: the upload was added again"
  # The mark-only line stays between the lines of its entry.
  tr -d '\r' < "$list1" | grep -A3 '^MARKS.ZIP' | tr '\n' '|' | grep -qF "${M}one|${M}|${M}two|" ||
    fail "$opt: the continuation lines left their entry"
done
grep -qF "Not an entry behind the end-of-file mark; left out: Some junk text" "$run/koram.err" ||
  fail "the junk behind the Ctrl-Z is not named in koram.err: $(cat "$run/koram.err")"

# /H on the FILES.BBS: untouched, and named with its reason.
koram /H2
[[ $(md5sum < "$list2") == "$before2" ]] || fail "the header run changed the FILES.BBS"
tr -d '\r' < "$run/koram.err" | grep -A1 -ixF 'C:\FILES\A2\KOFILES.BBS' |
  grep -qxF "No file entries: header not written" || fail "/H2 did not say why: $(cat "$run/koram.err")"

# A second round changes nothing.
after=$(md5sum < "$list1")
for opt in /SD1 /V1 /A1 /H1; do
  koram "$opt"
  expect_code 0 "second $opt"
done
[[ $(md5sum < "$list1") == "$after" ]] || fail "a second round changed the list"
echo "PASS"
