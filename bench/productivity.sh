#!/usr/bin/env bash
# Benchmark of MXPROD: the productivity report by timekeeper (combined, every month of the fiscal
# year to the period, every timekeeper) on the large demo firm, saved to a file with form feeds,
# run non-interactively on scripted keys. Prints the time and the peak memory. The period log
# the full report marks is put back afterwards, so the firm stays as generated.
# Usage: bash bench/productivity.sh BUILD FIRM_DIR
set -euo pipefail
build=${1:?build folder}
firm=${2:?firm folder}
settings="$firm/mirvalex.ini"
work=$(mktemp -d /tmp/mxprod.XXXXXX)
trap 'cp "$work/qvlog.dta" "$firm/qvlog.dta" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$firm/qvlog.dta" "$work/qvlog.dta"

fees=$(( $(stat -c %s "$firm/qvfee.dta") / 74 ))
# Destination: a file (path typed over the offered name), form feeds, no display, headings; then
# every question at its default, OK, and no further report.
printf 's<ENTER>%s/report.txt<ENTER><ENTER><ENTER><ENTER>' "$work" > "$work/keys"
printf '<ENTER><ENTER><ENTER><ENTER><ENTER><ENTER><ENTER><ENTER><ENTER><ENTER>y<ENTER><ENTER>' \
  >> "$work/keys"
/usr/bin/time -f "%e %M" -o "$work/time" \
  "$build/bin/mxprod" --settings "$settings" --choice 1 --keys "$work/keys"
read -r seconds kib < "$work/time"
report="$work/REPORT.TXT"
lines=$(wc -l < "$report")
echo "productivity report by timekeeper: $fees fee entries, $lines report lines," \
  "$seconds s, peak $kib KiB"

# The report by transaction code for each timekeeper, every timekeeper and code.
printf 's<ENTER>%s/codes.txt<ENTER><ENTER><ENTER><ENTER>' "$work" > "$work/keys"
printf '<ENTER><ENTER><ENTER><ENTER><ENTER>y<ENTER><ENTER>' >> "$work/keys"
/usr/bin/time -f "%e %M" -o "$work/time" \
  "$build/bin/mxprod" --settings "$settings" --choice 4 --keys "$work/keys"
read -r seconds kib < "$work/time"
echo "productivity report by transaction code: $(wc -l < "$work/CODES.TXT") report lines," \
  "$seconds s, peak $kib KiB"
