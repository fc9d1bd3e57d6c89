#!/usr/bin/env bash
# MXRENUM benchmark: a key-length conversion (6.2 to 7.3, zeros at the beginning) of a copy of the
# large demo firm, on scripted keys: the backup folder, every file converted and replaced, the
# customisation file. Beside it, a plain copy of the same files. Prints both times, the peak
# memory, and mxcheck's verdict on the converted firm.
# Usage: bash bench/renumber.sh BUILD FIRM_DIR
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
firm=$(cd "${2:?firm folder}" && pwd)
work=$(mktemp -d /tmp/mxrenum-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy="$work/firm"
mkdir -p "$copy" "$work/plain"
cp "$firm"/* "$copy"/ 2>/dev/null || true
sed -e "s|^DataDirectory[[:space:]]*=.*|DataDirectory = $copy/|" \
    -e "s|^ArchiveDirectory[[:space:]]*=.*|ArchiveDirectory = $copy/|" \
    "$firm/mirvalex.ini" > "$copy/mirvalex.ini"
files=(qvclient.dta qvclient.key qvfee.dta qvexp.dta qvpymt.dta qvledger.dta qvbillto.dta
       qvclrate.dta qvfarch.dta qvcarch.dta mxcustom.dta)
bytes=0
for f in "${files[@]}"; do [ -f "$copy/$f" ] && bytes=$((bytes + $(stat -c %s "$copy/$f"))); done
cat "${files[@]/#/$copy/}" > /dev/null 2>&1 || true  # the same warm file cache for both

start=$(date +%s.%N)
for f in "${files[@]}"; do [ -f "$copy/$f" ] && cp "$copy/$f" "$work/plain/$f"; done
sync -f "$work/plain/qvfee.dta"
end=$(date +%s.%N)
plain=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
rm -rf "$work/plain"

printf 'Y<ENTER>7.3<ENTER>B<ENTER>Y<ENTER>OK<ENTER>' > "$work/keys"
(cd "$copy" && /usr/bin/time -f "%e %M" -o "$work/stats" "$build/bin/mxrenum" \
  --settings "$copy/mirvalex.ini" --keys "$work/keys" > "$work/screen") || true
read -r seconds kib < "$work/stats"
sed -i 's|^ClientKeyLength[[:space:]]*=.*||' "$copy/mirvalex.ini"
echo "ClientKeyLength = 7.3" >> "$copy/mirvalex.ini"
check=$("$build/bin/mxcheck" "$copy" --settings "$copy/mirvalex.ini" | tail -n 1) || true
awk -v t="$seconds" -v p="$plain" -v k="$kib" -v b="$bytes" -v c="$check" 'BEGIN {
  printf "key-length conversion 6.2 to 7.3 of the large firm (%.0f MB in the files it changes):\n", b / 1e6
  printf "  conversion %.2f s (backup, convert, replace), peak %.1f MiB; plain copy of the same files %.2f s\n", t, k / 1024, p
  printf "  converted firm: %s\n", c }'
