#!/usr/bin/env bash
# Benchmark of mxcheck: the consistency check of the whole large demo firm (every file, every
# chain). Prints the time, the peak memory and the checker's summary line; the firm must be clean.
# Usage: bash bench/check.sh BUILD FIRM_DIR
set -euo pipefail
build=${1:?build folder}
firm=${2:?firm folder}
out=$(mktemp /tmp/mxcheck.XXXXXX)
trap 'rm -f "$out" "$out.time"' EXIT
/usr/bin/time -f "%e %M" -o "$out.time" \
  "$build/bin/mxcheck" "$firm" --settings "$firm/mirvalex.ini" > "$out"
read -r seconds kib < "$out.time"
echo "consistency check: $(tail -n 1 "$out"), $seconds s, peak $kib KiB"
