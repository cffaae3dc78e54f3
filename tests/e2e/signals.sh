#!/usr/bin/env bash
# A program stopped by a signal (INT, TERM, HUP, or a crash) hands the
# terminal back as it found it: the same terminal modes, the full-screen mode
# left, and the exit status of the signal.
#
#   signals.sh <koram binary> <source dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"

work=$(mktemp -d "${TMPDIR:-/tmp}/koram-e2e-signals.XXXXXX")
e2e_tmux "koram-e2e-signals-$$" "$work"

# A BBS without areas: the first run stops at the configuration menu.
mkdir -p "$work/c/KO"
head -c 88 /dev/zero > "$work/c/KO/KONODE.DAT"
: > "$work/c/KO/KOFAREA.DAT"

for sig in INT TERM HUP SEGV; do
  run="$work/run-$sig"
  mkdir "$run"
  # The shell records the terminal modes before and after; the program takes
  # over the shell's process so its pid is known.
  tmux -L "$sock" new-session -d -s koram -x 80 -y 25 -e LANG=C.UTF-8 \
    -e "KORAM_DRIVES=C=$work/c" -c "$run" \
    "stty -g > before; echo ready; sh -c 'echo \$\$ > pid; exec \"$bin\"'; echo \"code=\$?\" > code; \
stty -g > after; echo 'back in the shell'; sleep 30"
  wait_for "CONFIGURATION"
  kill -s "$sig" "$(cat "$run/pid")"
  wait_for "back in the shell"
  screen_text | grep -qF "CONFIGURATION" && fail "SIG$sig: the program's screen stayed"
  cmp -s "$run/before" "$run/after" ||
    fail "SIG$sig: terminal modes changed: $(cat "$run/before") -> $(cat "$run/after")"
  want=$((128 + $(kill -l "$sig")))
  [[ $(cat "$run/code") == "code=$want" ]] || fail "SIG$sig: $(cat "$run/code"), not code=$want"
  e2e_next_server
done
echo "PASS"
