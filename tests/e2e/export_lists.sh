#!/usr/bin/env bash
# The lists for callers through the real program on the demo BBS: the JSON
# document read back and held against each area's list file, entry by entry;
# the master list packed in ALLFILES.ZIP; and the bad outputs and area
# numbers refused with code 3, a message naming the file, and no file left.
#
#   export_lists.sh <koram binary> <source dir>
set -euo pipefail
export LC_ALL=C

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
e2e_make_demo
command -v python3 >/dev/null || { echo "FAIL: python3 is missing" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/koram-e2e-export.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
demo=$tmp/bbs
work=$tmp/work
c=$demo/c
d=$demo/cdrom
"$make_demo" "$demo" "$work" > /dev/null || { echo "FAIL: make_demo failed" >&2; exit 1; }

fail() { echo "FAIL: $*" >&2; exit 1; }
koram() { (cd "$work" && KORAM_DRIVES="C=$c;D=$d" "$bin" "$@"); }

# --- JSON on standard output, read back against the lists ---------------------
koram --export=json --output=- > "$tmp/lists.json" 2> "$tmp/json.err" ||
  fail "the JSON export ended with $? ($(cat "$tmp/json.err"))"
grep -q "Exporting area 1" "$tmp/json.err" || fail "no progress on standard error"
python3 - "$tmp/lists.json" "$c" "$d" <<'PY' || fail "the JSON does not match the lists"
import json, os, re, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
drives = {"C": sys.argv[2], "D": sys.argv[3]}

def host(dos):
    path = drives[dos[0].upper()] + dos[2:].replace("\\", "/")
    # Each component without regard to case, as the program finds it.
    out = "/"
    for part in [p for p in path.split("/") if p]:
        names = {n.upper(): n for n in os.listdir(out)} if os.path.isdir(out) else {}
        out = os.path.join(out, names.get(part.upper(), part))
    return out

def entry_line(line):
    return (len(line) > 18 and line[17:18] == ",") or line[14:21].lower() == "offline"

assert doc["bbs_directory"] == "C:\\KO\\", doc["bbs_directory"]
assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", doc["generated"])
assert doc["areas"], "no areas"
seen = 0
for area in doc["areas"]:
    directory = host(area["directory"])
    # The area's own directory and those FA<n>.TXT in the BBS directory adds.
    dirs = [directory]
    fa = [os.path.join(host("C:\\KO\\"), n) for n in os.listdir(host("C:\\KO\\"))
          if n.upper() == "FA%d.TXT" % area["number"]]
    if fa:
        for line in open(fa[0], encoding="cp437").read().splitlines():
            if len(line.strip()) < 1:
                break
            dirs.append(host(line.strip()))
    files = set()
    for d in dirs:
        if os.path.isdir(d):
            files |= {n.upper() for n in os.listdir(d) if os.path.isfile(os.path.join(d, n))}
    lists = [p for p in (os.path.join(directory, "KOFILES.BBS"),) if os.path.exists(p)]
    if area["cdrom"]:
        cd = host("C:\\KO\\CDLISTS\\")
        lists = [os.path.join(cd, n) for n in os.listdir(cd) if n.upper() == "KOFILES.%d" % area["number"]] if os.path.isdir(cd) else []
    if not lists:
        assert area["files"] == 0 and area["entries"] == [], area["number"]
        continue
    text = open(lists[0], "rb").read().split(b"\x1a")[0].decode("cp437")
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    while lines and not entry_line(lines[0]):
        lines.pop(0)
    entries = []
    for line in lines:
        if line.startswith("\x02") and entries:
            entries[-1].append(line)
        else:
            entries.append([line])
    assert area["files"] == len(entries) == len(area["entries"]), (area["number"], len(entries))
    for lines_of, e in zip(entries, area["entries"]):
        first = lines_of[0]
        assert e["name"] == first[:12].rstrip(), (e["name"], first)
        size = first[12:21]
        if size.strip().lower() == "offline":
            assert e["offline"] and e["size"] is None, e
        else:
            assert e["size"] == int(size.replace(",", "").strip()), (e, size)
        mm, dd, yy = first[23:25], first[26:28], first[29:31]
        year = (2000 if int(yy) < 80 else 1900) + int(yy)
        assert e["date"] == "%04d-%s-%s" % (year, mm, dd), (e["date"], first)
        pieces = first[33:].split("\x02") if len(first) > 33 else [""]
        for more in lines_of[1:]:
            pieces += more[1:].split("\x02")
        if len(first) + 1 > 78 and "\x02" not in first:
            # A long first line without marks is broken into pieces as it is
            # read, at blanks or between characters: the same text.
            squeeze = lambda parts: "".join(parts).replace(" ", "")
            assert squeeze(e["description"]) == squeeze(pieces), (e["description"], pieces)
            assert all(len(p) <= 44 for p in e["description"][:1]), e["description"]
        else:
            assert e["description"] == pieces, (e["description"], pieces)
        assert e["exists"] == (e["name"].upper() in files), (e["name"], directory)
        seen += 1
assert seen > 0, "no entries compared"
print("%d entries compared" % seen)
PY

# --- the master list and its ZIP archive --------------------------------------
mkdir -p "$tmp/out"
koram --export=allfiles --output="$tmp/out/ALLFILES.TXT" --zip > "$tmp/all.out" 2>&1 ||
  fail "the allfiles export ended with $? ($(cat "$tmp/all.out"))"
[[ $(tail -c 1 "$tmp/out/ALLFILES.TXT" | od -An -tx1 | tr -d ' ') == 1a ]] ||
  fail "ALLFILES.TXT does not end in one Ctrl-Z"
python3 - "$tmp/out" <<'PY' || fail "ALLFILES.ZIP does not hold ALLFILES.TXT"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1] + "/ALLFILES.ZIP")
assert z.namelist() == ["ALLFILES.TXT"], z.namelist()
assert z.read("ALLFILES.TXT") == open(sys.argv[1] + "/ALLFILES.TXT", "rb").read()
PY
awk 'length($0) > 81 { bad = 1 } END { exit bad }' "$tmp/out/ALLFILES.TXT" ||
  fail "ALLFILES.TXT has lines wider than 80 columns"

# --- the web page: a directory made when missing --------------------------------
koram --export=html --output="$tmp/web" > /dev/null 2>&1 || fail "the html export ended with $?"
[[ -s "$tmp/web/index.html" && -s "$tmp/web/entries.js" ]] || fail "the web page is not written"

# --- bad outputs and areas: code 3, the file named, nothing left --------------
# refused <what> <text on standard error> <file that must not exist> <option ...>
refused() {
  local what=$1 text=$2 absent=$3 code=0
  shift 3
  koram "$@" > "$tmp/bad.out" 2> "$tmp/bad.err" || code=$?
  [[ $code == 3 ]] || fail "$what: exit code $code, expected 3 ($(cat "$tmp/bad.err"))"
  grep -qF -- "$text" "$tmp/bad.err" || fail "$what: standard error lacks \"$text\": $(cat "$tmp/bad.err")"
  [[ ! -e "$absent" ]] || fail "$what: $absent was left behind"
  if ls -A "$(dirname "$absent")" 2>/dev/null | grep -q '\.tmp$'; then
    fail "$what: a temporary file was left behind"
  fi
  grep -qF -- "$text" "$work/koram.err" || fail "$what: koram.err lacks \"$text\""
}
refused "a missing directory" "$tmp/none/all.txt: No such file or directory" "$tmp/none/all.txt" \
  --export=allfiles --output="$tmp/none/all.txt"
touch "$tmp/plain"
refused "a file for a directory" "$tmp/plain/all.json: Not a directory" "$tmp/plain/all.json" \
  --export=json --output="$tmp/plain/all.json"
refused "an area the table lacks" "Area 99 is not in the area table" "$tmp/out/some.txt" \
  --export=allfiles --areas=1,99 --output="$tmp/out/some.txt"
# A write that fails halfway (the file size limit) leaves no part of the file.
mkdir -p "$tmp/small"
code=0
(trap '' XFSZ; ulimit -f 4; koram --export=allfiles --output="$tmp/small/all.txt") \
  > /dev/null 2> "$tmp/bad.err" || code=$?
[[ $code == 3 ]] || fail "a write past the size limit: exit code $code, expected 3"
grep -qF "$tmp/small/all.txt: File too large" "$tmp/bad.err" ||
  fail "a write past the size limit is not named: $(cat "$tmp/bad.err")"
[[ -z $(ls -A "$tmp/small") ]] || fail "a write past the size limit left $(ls -A "$tmp/small")"
# An older list stays as it was when the new one cannot be written.
echo old > "$tmp/small/keep.txt"
(trap '' XFSZ; ulimit -f 4; koram --export=allfiles --output="$tmp/small/keep.txt") \
  > /dev/null 2>&1 && fail "a write past the size limit ended with 0"
[[ $(cat "$tmp/small/keep.txt") == old ]] || fail "the older list was changed"
echo "export_lists: ok"
