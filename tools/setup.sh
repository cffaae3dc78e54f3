#!/usr/bin/env bash
# Installs everything KORAM needs to build, test and run on a Debian machine.
# Safe to run again: it asks apt only for packages that are missing.
set -euo pipefail

packages=(
  build-essential clang clang-format cmake pkg-config time
  libncurses-dev libarchive-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  tmux 7zip zip
  # less, the default F2 viewer, which the external programs' test runs
  less
  # ARJ archives for the archive tests, made by the arj program itself
  arj
  # the Debian package (cpack runs dpkg-shlibdeps and file), the manual page check
  dpkg-dev file groff-base
)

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
