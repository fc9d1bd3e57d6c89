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
# Installed without their recommendations: the print-queue channel needs only the client library,
# and its tests a scheduler of their own (no browsing, colour management or network daemons).
lean_packages=(
  libcups2-dev                     # print jobs on the system's print queues
  cups-daemon                      # the tests run a private scheduler
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
lean_missing=()
for p in "${lean_packages[@]}"; do installed "$p" || lean_missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && [ ${#lean_missing[@]} -eq 0 ] && exit 0
all_missing=("${missing[@]}" "${lean_missing[@]}")

if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1; then
  apt_get=(sudo apt-get)
else
  # Name the packages and the very commands this script would run, for whoever can run them.
  commands="apt-get update"
  [ ${#missing[@]} -eq 0 ] || commands+=" && apt-get install ${missing[*]}"
  [ ${#lean_missing[@]} -eq 0 ] ||
    commands+=" && apt-get install --no-install-recommends ${lean_missing[*]}"
  {
    echo "$0: these Debian packages are needed but missing: ${all_missing[*]}"
    echo "This user is not root and sudo is not installed, so they cannot be installed here."
    echo "Run this script as root, or as root: $commands"
  } >&2
  exit 1
fi
echo "Installing missing Debian packages: ${all_missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
[ ${#missing[@]} -eq 0 ] || "${apt_get[@]}" install -y -qq "${missing[@]}"
[ ${#lean_missing[@]} -eq 0 ] ||
  "${apt_get[@]}" install -y -qq --no-install-recommends "${lean_missing[@]}"
