#!/usr/bin/env bash
# Benchmarks: builds the large demo firm once (build/bench-firm) and runs every bench/*.sh with
# the build folder and the firm folder as arguments. Each prints its own figures.
set -euo pipefail
build=${1:-build}
firm="$build/bench-firm"
if [ ! -f "$firm/mirvalex.ini" ]; then
  if [ ! -x "$build/bin/mxdemo" ]; then
    echo "bench: the demo firm generator is not built" >&2
    exit 1
  fi
  mkdir -p "$firm"
  echo "bench: generating the large demo firm in $firm"
  /usr/bin/time -f "bench: generated in %e s, peak %M KiB" "$build/bin/mxdemo" "$firm" --size large
fi
status=0
for script in bench/*.sh; do
  [ -e "$script" ] || continue
  echo "== $script"
  bash "$script" "$build" "$firm" || status=1
done
exit $status
