#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build and test, asking apt-get only for the
# missing ones: as root directly, otherwise through sudo, otherwise naming them for the user.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libncurses-dev                   # wide-character curses
  libgtest-dev libgmock-dev
  libcli11-dev libinih-dev
  zlib1g-dev                       # checksums of the update journal
  tmux                             # end-to-end tests drive the programs in a real terminal
  time                             # peak memory figures of the benchmarks
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1; then
  apt_get=(sudo apt-get)
else
  echo "These Debian packages are needed but missing: ${missing[*]}" >&2
  echo "Install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq "${missing[@]}"
