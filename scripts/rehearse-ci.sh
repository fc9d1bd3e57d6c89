#!/usr/bin/env bash
# Rehearses CI on a fresh machine: a minimal Debian 12 made by debootstrap in a folder, with
# /proc, /sys, /dev and a /dev/pts of its own mounted as a real machine has them, a clean clone of
# a branch, and .ci/run there on 2 cores with no standard input, timed line by line. This machine
# has every package already, so only such a run shows an install step that is missing.
#
#   sudo scripts/rehearse-ci.sh [--branch NAME] [--user] [--keep] DIR
#
# DIR keeps the debootstrapped system (made once, copied for each run) and the logs. --user runs
# .ci/run as a user without sudo, to read install-deps.sh's message. Needs root and debootstrap.
set -euo pipefail

branch=main
as_user=0
keep=0
while [ $# -gt 1 ]; do
  case "$1" in
    --branch) branch=$2; shift 2 ;;
    --user) as_user=1; shift ;;
    --keep) keep=1; shift ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { sed -n '7p' "$0" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (chroot and mounts)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "$0: needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }

top=$(realpath -m "$1")
repo=$(git -C "$(dirname "$0")" rev-parse --path-format=absolute --git-common-dir)
mkdir -p "$top"
base=$top/base
if [ ! -e "$base/.complete" ]; then
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian > "$top/debootstrap.log"
  cat > "$base/etc/apt/sources.list" <<'EOF'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
  cp /etc/resolv.conf "$base/etc/resolv.conf"
  touch "$base/.complete"
fi

name=run-$(date +%Y%m%d-%H%M%S)
root=$top/$name
log=$top/$name.log
mounts=(proc sys dev dev/pts dev/shm run)

# Ends what the run left behind inside (by process id, only processes rooted in this folder), then
# takes the mounts down in reverse order.
clean_up() {
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null
  done
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    mountpoint -q "$root/${mounts[i]}" && umount "$root/${mounts[i]}"
  done
  [ $keep -eq 1 ] || rm -rf "$root"
}
trap clean_up EXIT

cp -a "$base" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=755 tmpfs "$root/run"

mkdir -p "$root/work"
git clone -q --branch "$branch" "$repo" "$root/work/repo"
echo "rehearsing $(git -C "$root/work/repo" log --oneline -1) in $root"

env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin CI=true)
if [ $as_user -eq 1 ]; then
  chroot "$root" useradd -m ciuser
  chroot "$root" chown -R ciuser /work/repo
  run=(setpriv --reuid=ciuser --regid=ciuser --init-groups env -i "${env[@]}" HOME=/home/ciuser)
else
  run=(env -i "${env[@]}" HOME=/root)
fi

start=$(date +%s)
set +e
taskset -c 0,1 chroot "$root" "${run[@]}" bash -c 'cd /work/repo && bash .ci/run' \
  < /dev/null 2>&1 | while IFS= read -r line; do
  printf -v now '%(%s)T' -1
  printf '%4d %s\n' $((now - start)) "$line"
done > "$log"
status=${PIPESTATUS[0]}
set -e

# When each stage began, in seconds from the start: the build's first line, ctest's first line.
stage() { awk -v pattern="$1" '$0 ~ pattern { print $1; found = 1; exit } END { if (!found) print "-" }' "$log"; }
echo "exit status $status after $(($(date +%s) - start)) s (build from $(stage '\[ *[0-9]+%\]') s," \
  "tests from $(stage 'Test project') s); log: $log"
grep -E 'tests passed|Total Test time' "$log" || true
exit "$status"
