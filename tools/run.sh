#!/usr/bin/env bash
# Builds KORAM and starts it on a demo BBS of its own: make_demo writes the BBS
# under demo/bbs (drive C: demo/bbs/c, drive D: demo/bbs/cdrom) the first time,
# and KORAM runs in demo/work, where KORAM.DAT, koram.bbs and koram.err live.
# Running it again keeps the demo as it was left. Extra arguments go to the
# program; `rm -rf demo` starts afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Standard output is the program's alone: what the set-up, the build and the
# demo generator say goes to standard error.
tools/setup.sh >&2
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORAM_TESTS=OFF >/dev/null
cmake --build build/run -j"$(nproc)" --target koram make_demo >&2
bbs=$root/demo/bbs
work=$root/demo/work
if [[ ! -d "$bbs/c" ]]; then
  # Only the drives, KORAM.DAT and koram.bbs are (re)written.
  "$root/build/run/make_demo" --force "$bbs" "$work" >&2
fi
export KORAM_DRIVES="C=$bbs/c;D=$bbs/cdrom"
cd "$work"
exec "$root/build/run/koram" "$@"
