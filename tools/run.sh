#!/usr/bin/env bash
# Builds KORAM and starts it in a working directory of its own (demo/), so
# KORAM.DAT and koram.err stay out of the source tree. Extra arguments go to
# the program.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tools/setup.sh
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORAM_TESTS=OFF >/dev/null
cmake --build build/run -j"$(nproc)" --target koram
mkdir -p demo
cd demo
exec "$root/build/run/koram" "$@"
