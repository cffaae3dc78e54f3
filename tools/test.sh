#!/usr/bin/env bash
# Builds KORAM with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, then builds it optimised as it is shipped and runs every test
# again (the optimiser warns of what a debug build does not see, and a fast
# build shows a test that counts on the program being slow), then builds
# everything once more with clang, whose warnings are errors too, and checks
# the format of the sources. Installs what is missing first. Every build
# here treats warnings as errors (KORAM_WERROR), which a user's build does not.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
cmake -S . -B build/test -DKORAM_WERROR=ON -DKORAM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKORAM_TESTS=ON >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"
# The same tests once more on the optimised build a user installs, where
# warnings only the optimiser gives and timing assumptions show. Its own
# folder: the README's install builds build/release without tests.
cmake -S . -B build/release-test -DKORAM_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DKORAM_TESTS=ON >/dev/null
cmake --build build/release-test -j"$jobs"
ctest --test-dir build/release-test --output-on-failure -j"$jobs"
# The second compiler only has to build the program, the tools, the tests and
# the benchmarks; their runs above are the check of behaviour.
cmake -S . -B build/clang -DKORAM_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DKORAM_BENCH=ON >/dev/null
cmake --build build/clang -j"$jobs"
# The tree stays in the one format .clang-format gives; a change that breaks
# it fails here with the file and line.
find . -path ./build -prune -o -path ./.git -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror
