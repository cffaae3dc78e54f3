#!/usr/bin/env bash
# Builds KORAM with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
cmake -S . -B build/test -DKORAM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"
