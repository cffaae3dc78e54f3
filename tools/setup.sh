#!/usr/bin/env bash
# Installs what KORAM needs on a Debian machine. Safe to run again: it asks
# apt only for packages that are missing.
#
#   tools/setup.sh             everything to build, test and run KORAM
#   tools/setup.sh --runtime   only what building, packaging and running need
#   --dry-run                  with either: print the packages, one a line,
#                              and install nothing
set -euo pipefail

# Building the program and its Debian package (build-essential brings
# dpkg-dev, whose dpkg-shlibdeps finds the package's dependencies; cpack asks
# file which files are programs), and what the program runs: less, the
# default F2 viewer, and 7-Zip's 7zz for ARJ and SDN archives.
runtime_packages=(
  build-essential dpkg-dev cmake pkg-config file
  libncurses-dev libarchive-dev libsqlite3-dev
  less 7zip
)
# What only the tests and the developer's checks use.
test_packages=(
  clang clang-format time
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  tmux zip
  # ARJ archives for the archive tests, made by the arj program itself
  arj
  # the manual page check, and the Debian package's check against Debian's rules
  groff-base lintian
)

runtime=false
dry_run=false
for arg in "$@"; do
  case $arg in
    --runtime) runtime=true ;;
    --dry-run) dry_run=true ;;
    *)
      echo "usage: tools/setup.sh [--runtime] [--dry-run]" >&2
      exit 2
      ;;
  esac
done

packages=("${runtime_packages[@]}")
if ! $runtime; then
  packages+=("${test_packages[@]}")
fi

if $dry_run; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
