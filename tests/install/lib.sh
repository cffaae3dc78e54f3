# shellcheck shell=bash
# Checks shared by the install tests, sourced by them: an installed program
# put down somewhere under a temporary directory is started from there.
#
# The script sets build (the build directory) and tmp (its scratch directory)
# before it calls these.

fail() { echo "FAIL: $*" >&2; exit 1; }

# installed_files <root>: every file under root, as ./path, sorted.
installed_files() { (cd "$1" && find . -type f | LC_ALL=C sort); }

# check_usage <program>: its usage text is that of the program in the build
# tree, byte for byte, and the run ends with 0.
check_usage() {
  local program=$1 code=0
  "$build/koram" '/?' < /dev/null > "$tmp/usage.expected" 2>&1
  grep -q "KORAM Kornath File Area Manager" "$tmp/usage.expected" ||
    fail "the build tree's program printed no usage text"
  (cd "$tmp" && "$program" '?' < /dev/null > "$tmp/usage.txt" 2>&1) || code=$?
  [[ $code == 0 ]] || fail "$program ? ended with $code"
  cmp -s "$tmp/usage.expected" "$tmp/usage.txt" ||
    fail "$program ? printed other than the usage text: $(cat "$tmp/usage.txt")"
}

# batch_run <program> <output file>: verifies the sizes of the demo BBS's area
# 1 with the program, started in the demo's work directory, which holds no
# help files; answers the exit code.
batch_run() {
  local program=$1 out=$2
  (cd "$tmp/demo/work" &&
     KORAM_DRIVES="C=$tmp/demo/bbs/c;D=$tmp/demo/bbs/cdrom" "$program" /V1 < /dev/null > "$out" 2>&1)
}

# check_help_found <program>: the program finds its help pair where it is
# installed; the same program alone in a directory does not.
check_help_found() {
  local program=$1 code=0
  "$build/make_demo" "$tmp/demo/bbs" "$tmp/demo/work" > /dev/null || fail "make_demo failed"
  [[ -z $(find "$tmp/demo/work" -iname 'koram.[hn][ld][px]') ]] ||
    fail "the demo's work directory holds help files"

  batch_run "$program" "$tmp/batch.txt" || code=$?
  [[ $code == 0 ]] || fail "the installed program's batch run ended with $code: $(cat "$tmp/batch.txt")"
  grep -q "Verifying sizes in area 1" "$tmp/batch.txt" ||
    fail "the batch run did not verify area 1: $(cat "$tmp/batch.txt")"
  ! grep -q "Can't find index file" "$tmp/batch.txt" ||
    fail "the installed program did not find its help files"

  mkdir "$tmp/alone"
  cp "$program" "$tmp/alone/koram"
  batch_run "$tmp/alone/koram" "$tmp/alone.txt" || true
  grep -q "Can't find index file" "$tmp/alone.txt" ||
    fail "a program without its help files found some: $(cat "$tmp/alone.txt")"
}

# check_manual <page.gz> <program>: the page is compressed, renders without a
# warning and names every option of the program's usage text.
check_manual() {
  local program=$2 option page=$tmp/koram.1
  gzip -t "$1" 2> /dev/null || fail "the manual page $1 is not compressed with gzip"
  gzip -d -c "$1" > "$page"
  groff -man -ww -z "$page" 2> "$tmp/groff.txt" || fail "groff failed on $page"
  [[ ! -s "$tmp/groff.txt" ]] || fail "groff warns about $page: $(cat "$tmp/groff.txt")"
  groff -man -Tascii -P-cbou "$page" > "$tmp/manual.txt" 2> /dev/null
  "$program" '?' < /dev/null > "$tmp/usage-options.txt"
  local options
  options=$(grep -oE '(^|, )/[A-Z]+[A-Z#]*=?' "$tmp/usage-options.txt" | sed 's/^, //' | sort -u)
  [[ $(wc -w <<< "$options") -ge 13 ]] || fail "found only these options in the usage text: $options"
  for option in $options; do
    grep -qF -- "$option" "$tmp/manual.txt" || fail "the manual page does not name $option"
  done
  for section in "EXIT STATUS" "ENVIRONMENT" "KORAM_DRIVES" "FILES" "crontab"; do
    grep -qF -- "$section" "$tmp/manual.txt" || fail "the manual page has no $section"
  done
  # Every variable the program reads is in the environment section.
  local environment
  environment=$(sed -n '/^ENVIRONMENT/,/^FILES/p' "$tmp/manual.txt")
  for variable in KORAM_DRIVES COMSPEC SHELL NO_COLOR; do
    grep -qE "^ +$variable" <<< "$environment" ||
      fail "the manual's environment section does not name $variable"
  done
  # KOFAREA.DAT is written by the area record editor, not only read.
  sed -n '/KONODE.DAT, KOFAREA.DAT/,/^ *$/p' "$tmp/manual.txt" | tr -s ' \n' ' ' |
    grep -q 'KOFAREA.DAT is read, and written' ||
    fail "the manual page does not say that KOFAREA.DAT is written"
  # The crontab finds the program where either install puts it (the package
  # in /usr/bin, cmake --install in /usr/local/bin): cron's own PATH holds
  # only /usr/bin and /bin.
  local cron_path
  cron_path=$(grep -oE '^ *PATH=[^ ]+' "$tmp/manual.txt" | sed 's/^ *PATH=//')
  grep -qE '^ *30 3 \* \* \* .*&& koram ' "$tmp/manual.txt" ||
    fail "the manual's crontab line does not start koram by name"
  for bin in /usr/bin /usr/local/bin; do
    [[ ":$cron_path:" == *":$bin:"* ]] ||
      fail "the manual's crontab PATH ($cron_path) does not hold $bin"
  done
}
