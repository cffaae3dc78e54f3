#!/usr/bin/env bash
# The web page of the lists for callers in a real headless Chromium (driven
# by web_page.py beside this script). Skips, with code 77, only when no
# Chromium is installed; tools/setup.sh installs it.
#
#   web_page.sh <koram binary> <source dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
e2e_program "$1"
if ! command -v chromium > /dev/null && ! command -v chromium-browser > /dev/null; then
  echo "SKIP: chromium is missing (tools/setup.sh installs it)"
  exit 77
fi
[[ -x "$(dirname "$bin")/make_web_sample" ]] ||
  { echo "FAIL: no make_web_sample beside the program" >&2; exit 1; }
exec python3 "$(dirname "${BASH_SOURCE[0]}")/web_page.py" "$bin"
