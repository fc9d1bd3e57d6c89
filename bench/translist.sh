#!/usr/bin/env bash
# MXTLIST benchmark: the fee transaction file list (detail, WIP and updated entries, primary
# order client, secondary date, descriptions, saved to a file) on a demo firm, against the plain
# sequential I/O of the same bytes: reading the list's input files and writing as many bytes as
# the list wrote. Prints both times, their ratio, entries per second and the list's peak memory.
# Usage: bash bench/translist.sh BUILD FIRM_DIR   (FIRM_DIR holds mirvalex.ini)
set -euo pipefail
build=${1:?build folder}
firm=${2:?firm folder}
here=$(cd "$(dirname "$0")" && pwd)
bin="$(cd "$build" && pwd)/bin/mxtlist"
firm=$(cd "$firm" && pwd)
settings="$firm/mirvalex.ini"
keys="$here/translist_fee_list.keys"

setting() { sed -n "s/^$1[[:space:]]*=[[:space:]]*//p" "$settings" | tail -1; }
data=$(setting DataDirectory)
[ -n "$data" ] || data="$firm/"
terminal=$(setting TerminalNumber)
suffix=$(printf '%02d' $(( ${terminal:-1} % 100 )))
report="${data}REPORT${suffix}.TXT"
inputs=("${data}qvclient.key" "${data}qvfee.dta" "${data}qvfdesc1.dta" "${data}qvtcode.dta"
        "${data}qvtcdesc.dta")
entries=$(head -c 24 "${data}qvclient.key" | tail -c 8 | tr -d ' ')

cat "${inputs[@]}" > /dev/null  # the same warm file cache for both
rm -f "$report"
stats=$(mktemp)
trap 'rm -f "$stats" "$report.copy"' EXIT
(cd "$firm" && /usr/bin/time -f "%e %M" -o "$stats" "$bin" --settings "$settings" --choice 1 \
  --keys "$keys" > /dev/null)
read -r list_seconds peak_kib < "$stats"
report_bytes=$(stat -c %s "$report")
input_bytes=$(cat "${inputs[@]}" | wc -c)
rm -f "$report"

TIMEFORMAT=%R
plain_seconds=$( { time { cat "${inputs[@]}" > /dev/null; head -c "$report_bytes" /dev/zero > "$report.copy"; }; } 2>&1 )
rm -f "$report.copy"

awk -v list="$list_seconds" -v plain="$plain_seconds" -v n="$entries" -v kib="$peak_kib" \
    -v inb="$input_bytes" -v outb="$report_bytes" 'BEGIN {
  printf "fee transaction file list: %d entries, %.0f MB read, %.0f MB written\n", n, inb / 1e6, outb / 1e6
  printf "  list:            %.2f s  (%.0f entries/s)\n", list, n / list
  printf "  sequential I/O:  %.2f s  (read the inputs, write as many bytes)\n", plain
  printf "  ratio:           %.2f (target: 3 or less)\n", list / plain
  printf "  peak memory:     %.1f MiB (target: under 100)\n", kib / 1024
}'
