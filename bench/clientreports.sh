#!/usr/bin/env bash
# MXCLPROD benchmark on a demo firm: the client ledger report (132 columns, every client, one pass
# per timekeeper) and the client productivity report, each saved to a file with form feeds and run
# on scripted keys, beside the plain sequential I/O of the same bytes (reading the files the report
# reads, writing as many bytes as it wrote). Prints times, report sizes and peak memory.
# Usage: bash bench/clientreports.sh BUILD FIRM_DIR   (FIRM_DIR holds mirvalex.ini)
set -euo pipefail
build=${1:?build folder}
firm=${2:?firm folder}
bin="$(cd "$build" && pwd)/bin/mxclprod"
firm=$(cd "$firm" && pwd)
settings="$firm/mirvalex.ini"
setting() { sed -n "s/^$1[[:space:]]*=[[:space:]]*//p" "$settings" | tail -1; }
data=$(setting DataDirectory)
[ -n "$data" ] || data="$firm/"
work=$(mktemp -d /tmp/mxclprod.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A file (its name typed over the offered one), form feeds, no display, headings; then every
# question at its default (132 columns in the ledger report), OK, the final pause, no further report.
run() {  # choice keys-after-destination inputs...
  local choice=$1 questions=$2
  shift 2
  printf 's<ENTER>%s/report.txt<ENTER><ENTER><ENTER><ENTER>%sy<ENTER><ENTER><ENTER>' \
    "$work" "$questions" > "$work/keys"
  cat "$@" > /dev/null  # the same warm file cache for both
  (cd "$firm" && /usr/bin/time -f "%e %M" -o "$work/time" "$bin" --settings "$settings" \
    --choice "$choice" --keys "$work/keys" > /dev/null)
  read -r seconds kib < "$work/time"
  local out="$work/REPORT.TXT" bytes lines input plain
  bytes=$(stat -c %s "$out")
  lines=$(wc -l < "$out")
  input=$(cat "$@" | wc -c)
  TIMEFORMAT=%R
  plain=$( { time { cat "$@" > /dev/null; head -c "$bytes" /dev/zero > "$work/copy"; }; } 2>&1 )
  rm -f "$out" "$work/copy"
  awk -v s="$seconds" -v p="$plain" -v kib="$kib" -v inb="$input" -v outb="$bytes" \
      -v lines="$lines" 'BEGIN {
    printf "  report:          %.2f s, peak %.1f MiB, %d lines (%.0f MB) from %.0f MB of files\n",
           s, kib / 1024, lines, outb / 1e6, inb / 1e6
    printf "  sequential I/O:  %.2f s (read the files, write as many bytes)\n", p
  }'
}

common=("${data}qvclient.key" "${data}qvclient.dta" "${data}qvempl.dta" "${data}qvledger.dta"
        "${data}qvexp.dta")
clients=$(head -c 8 "${data}qvclient.key" | tr -d ' ')
ledger=$(head -c 8 "${data}qvledger.dta" | tr -d ' ')
echo "client ledger report, 132 columns: $clients clients, $ledger ledger records"
run 2 "$(printf '<ENTER>%.0s' {1..16})" "${common[@]}"
echo "client productivity report: $clients clients, $(( $(stat -c %s "${data}qvfee.dta") / 74 )) fee entries"
run 1 "$(printf '<ENTER>%.0s' {1..11})" "${common[@]}" "${data}qvfee.dta"
