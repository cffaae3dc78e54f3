#!/usr/bin/env bash
# The demo BBS generator (make_demo, built beside the program): what it writes
# is what the BBS would have written, it refuses to write over a demo without
# --force, two runs give the same bytes, and the program's batch run verifies
# sizes on it.
#
#   demo_generator.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo
command -v 7zz >/dev/null || { echo "FAIL: 7zz is missing (tools/setup.sh installs it)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-e2e-demo.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
demo=$tmp/bbs
work=$tmp/work
c=$demo/c
d=$demo/cdrom

# No screen to show here: a failure is its message alone.
fail() { echo "FAIL: $*" >&2; exit 1; }
expect_eq() { [[ "$1" == "$2" ]] || fail "$3: expected '$2', got '$1'"; }

"$make_demo" "$demo" "$work" > "$tmp/made.txt" || fail "make_demo failed"
grep -q "KORAM_DRIVES='C=$c;D=$d'" "$tmp/made.txt" || fail "the report does not name the drives"

# --- refusing to write over a demo -------------------------------------------
if "$make_demo" "$demo" "$work" > /dev/null 2> "$tmp/refused.txt"; then
  fail "a second run without --force wrote over the demo"
fi
grep -q "give --force" "$tmp/refused.txt" || fail "the refusal does not say how to go on"
mkdir -p "$tmp/other"
if "$make_demo" "$tmp/other" "$work" > /dev/null 2>&1; then
  fail "an existing KORAM.DAT in the work dir was replaced without --force"
fi

# --- the same bytes on every run ---------------------------------------------
# Names and sizes of every file, and the contents of those that take room on
# disk (the others are sparse: zeros of their size).
fingerprint() {
  (cd "$tmp" && find bbs work -type f -printf '%p %s\n' | sort &&
    find bbs work -type f -size +0 -printf '%b %p\n' | awk '$1 > 0 { print $2 }' | sort |
    xargs sha256sum)
}
fingerprint > "$tmp/first.sum"
echo extra > "$c/KO/FILES/UTILS/STRAY.TXT"
"$make_demo" --force "$demo" "$work" > /dev/null || fail "make_demo --force failed"
fingerprint > "$tmp/second.sum"
diff -q "$tmp/first.sum" "$tmp/second.sum" > /dev/null || fail "a second run wrote other bytes"

# --- BBS files ---------------------------------------------------------------
size() { stat -c %s "$1"; }
kofarea=$c/KO/KOFAREA.DAT
(( $(size "$kofarea") % 256 == 0 )) || fail "KOFAREA.DAT is not whole 256-byte records"
areas=$(( $(size "$kofarea") / 256 ))
(( areas >= 12 )) || fail "only $areas areas"
expect_eq "$(size "$work/KORAM.DAT")" 610 "KORAM.DAT size"
expect_eq "$(dd if="$work/KORAM.DAT" bs=1 skip=67 count=6 2>/dev/null)" 'C:\KO\' "bbs_directory"
expect_eq "$(od -An -tu1 -j47 -N1 "$c/KO/KONODE.DAT" | tr -d ' ')" 14 "KONODE.DAT length byte"
expect_eq "$(dd if="$c/KO/KONODE.DAT" bs=1 skip=48 count=14 2>/dev/null)" 'C:\KO\CDLISTS\' \
  "KONODE.DAT CD-ROM list directory"
[[ -d "$c/TEMP" ]] || fail "no temporary directory C:\\TEMP\\"

# Every list: CR LF lines and a final Ctrl-Z.
cd_area=""
lists=()
for n in $(seq "$areas"); do
  if [[ $(cdrom_flag "$n") != 0 ]]; then
    cd_area=$n
    lists+=("$c/KO/CDLISTS/KOFILES.$n")
  elif [[ -f "$(host "$(record_path "$n")")KOFILES.BBS" ]]; then
    lists+=("$(host "$(record_path "$n")")KOFILES.BBS")
  fi
done
[[ -n "$cd_area" ]] || fail "no CD-ROM area"
while read -r list; do lists+=("$(host "$list")"); done < <(sed -n '3~3p' "$work/koram.bbs" | tr -d '\r' | tr a-z A-Z)
expect_eq "$(wc -l < "$work/koram.bbs")" 6 "koram.bbs lines (two external areas)"
for list in "${lists[@]}"; do
  [[ -f "$list" ]] || fail "no list $list"
  expect_eq "$(last_three_bytes "$list")" 0d0a1a "end of $list"
  lf=$(tr -cd '\n' < "$list" | wc -c)
  crlf=$(grep -c $'\r$' "$list" || true)
  expect_eq "$crlf" "$lf" "CR LF line ends in $list"
done

# Entries (first lines) of a list: name, size column and date column.
entries() {
  entry_block "$1" | awk '
    substr($0, 1, 1) != "\002" {
      name = substr($0, 1, 12); sub(/ +$/, "", name)
      print name "|" substr($0, 13, 9) "|" substr($0, 24, 8)
    }'
}

# Counts "right wrong missing offline misdated" of a list against its
# directories (the area's, then those of FA<n>.TXT).
check_list() {
  local list=$1; shift
  local right=0 wrong=0 missing=0 offline=0 misdated=0 name sizecol date dir f s m info day
  local -A disk=()
  for dir in "$@"; do
    while IFS='|' read -r f s m; do
      [[ -n ${disk[$f]+x} ]] || disk[$f]="$s|$m"
    done < <(cd "$dir" && stat -c '%n|%s|%Y' -- * 2>/dev/null)
  done
  while IFS='|' read -r name sizecol date; do
    if [[ ${sizecol,,} == "  offline" ]]; then offline=$((offline + 1)); continue; fi
    info=${disk[$name]-}
    if [[ -z "$info" ]]; then missing=$((missing + 1)); continue; fi
    s=${info%%|*}
    m=${info#*|}
    sizecol=${sizecol//[ ,]/}
    if (( s == 10#$sizecol )); then
      right=$((right + 1))
      printf -v day '%(%m-%d-%y)T' "$m"
      [[ "$day" == "$date" ]] || misdated=$((misdated + 1))
    else
      wrong=$((wrong + 1))
    fi
  done < <(entries "$list")
  echo "$right $wrong $missing $offline $misdated"
}

utils=$(host "$(record_path 1)")
games=$(host "$(record_path 2)")
read -r right wrong missing offline misdated < <(check_list "$utils/KOFILES.BBS" "$utils")
(( right > 10 )) || fail "area 1: only $right entries agree with the disk"
expect_eq "$wrong $missing $offline $misdated" "1 1 1 0" "area 1: wrong, missing, offline, misdated"
ls "$utils" | grep -v KOFILES.BBS | while read -r f; do
  entries "$utils/KOFILES.BBS" | grep -q "^$f|" && continue
  echo "$f"
done > "$tmp/unlisted.txt"
[[ -s "$tmp/unlisted.txt" ]] || fail "area 1 has no file that the list leaves out"
grep -q $'^\002' "$utils/KOFILES.BBS" || fail "area 1 has no continuation lines"
grep -q $'\xb3.*File Area # 1 ' "$utils/KOFILES.BBS" || fail "area 1 has no standard header"

# Area 2 keeps half its files in the directory named by FA2.TXT.
fa2=$(head -1 "$c/KO/FA2.TXT" | tr -d '\r')
read -r right wrong missing offline misdated < <(check_list "$games/KOFILES.BBS" "$games" "$(host "$fa2")")
expect_eq "$wrong $missing $offline $misdated" "1 1 1 0" "area 2: wrong, missing, offline, misdated"

# The big area and the CD-ROM area.
big=0
for list in "${lists[@]}"; do
  n=$(entries "$list" | wc -l)
  (( n > big )) && big=$n
done
(( big >= 5000 )) || fail "no area of 5,000 entries (largest has $big)"
fa_cd=$c/KO/FA$cd_area.TXT
[[ -f "$fa_cd" ]] || fail "no FA$cd_area.TXT for the CD-ROM area"
expect_eq "$(wc -l < "$fa_cd")" 2 "directories in FA$cd_area.TXT"
cd_dirs=("$(host "$(record_path "$cd_area")")")
while read -r dir; do cd_dirs+=("$(host "$dir")"); done < <(tr -d '\r' < "$fa_cd")
read -r right wrong missing offline misdated < <(check_list "$c/KO/CDLISTS/KOFILES.$cd_area" "${cd_dirs[@]}")
(( right > 100 && misdated == 0 )) || fail "CD-ROM area: $right right, $misdated misdated"
for dir in "${cd_dirs[@]}"; do
  [[ "$dir" == "$d"/* ]] || fail "CD-ROM directory $dir is not on drive D"
done

# --- archives ----------------------------------------------------------------
newup=""
for n in $(seq "$areas"); do
  p=$(record_path "$n")
  if [[ $p == *NEWUP* ]]; then newup=$(host "$p"); break; fi
done
[[ -d "$newup" ]] || fail "no new uploads directory"
kinds=""
for archive in "$newup"/*.ZIP "$newup"/*.LZH "$newup"/*.ARJ "$newup"/*.SDN "$utils"/*.LZH "$utils"/*.ARJ; do
  7zz t "$archive" > /dev/null 2>&1 || continue
  rm -rf "$tmp/x" && mkdir "$tmp/x"
  7zz e -y -o"$tmp/x" -ssc- "$archive" file_id.diz desc.sdi > /dev/null 2>&1 || fail "7zz cannot extract $archive"
  if compgen -G "$tmp/x/*" > /dev/null; then kinds+=" ${archive##*.}"; fi
done
for kind in ZIP LZH ARJ SDN; do
  [[ " $kinds " == *" $kind "* ]] || fail "no $kind archive with a description file (found:$kinds)"
done

used=$(du -sk "$tmp" | cut -f1)
(( used < 20 * 1024 )) || fail "the demo takes $used KB"

# --- the program on the demo -------------------------------------------------
(
  cd "$work"
  export KORAM_DRIVES="C=$c;D=$d"
  "$bin" /V1 /V2 "/V$cd_area" < /dev/null > "$tmp/batch.txt" 2>&1
) || { cat "$tmp/batch.txt" >&2; fail "koram /V1 /V2 /V$cd_area did not end with 0"; }
grep -q "Verifying sizes in area 1" "$tmp/batch.txt" || fail "area 1 was not verified"
grep -q "Verifying sizes in area $cd_area" "$tmp/batch.txt" && fail "the CD-ROM area was verified"
read -r right wrong missing offline misdated < <(check_list "$utils/KOFILES.BBS" "$utils")
expect_eq "$wrong $missing $offline" "0 1 1" "area 1 after verification: wrong, missing, offline"
read -r right wrong missing offline misdated < <(check_list "$games/KOFILES.BBS" "$games" "$(host "$fa2")")
expect_eq "$wrong $missing $offline" "0 1 1" "area 2 after verification: wrong, missing, offline"
expect_eq "$(last_three_bytes "$utils/KOFILES.BBS")" 0d0a1a "end of area 1's saved list"

echo "demo generator: ok"
