#!/usr/bin/env bash
# MXVERWRT benchmark: the fee entry verification list sorted by timekeeper (print option 2),
# saved to a file with form feeds in 80 columns, run non-interactively on scripted keys; once over
# the demo firm's own verification file, once over one that points to every fee entry of the
# firm (written for a terminal of its own, 98, and removed afterwards), which the list sorts in
# runs of 100 merged in stages. Prints the time and the peak memory of each.
# Usage: bash bench/verify.sh BUILD FIRM_DIR   (FIRM_DIR holds mirvalex.ini)
set -euo pipefail
build=${1:?build folder}
firm=${2:?firm folder}
bin="$(cd "$build" && pwd)/bin/mxverwrt"
firm=$(cd "$firm" && pwd)
settings="$firm/mirvalex.ini"

setting() { sed -n "s/^$1[[:space:]]*=[[:space:]]*//p" "$settings" | tail -1; }
data=$(setting DataDirectory)
[ -n "$data" ] || data="$firm/"
big="${data}qvfver98.dta"
work=$(mktemp -d /tmp/mxverwrt-bench.XXXXXX)
trap 'rm -rf "$work"; rm -f "$big" "${data}qvsort98.dta"' EXIT

# A file with form feeds, no display, headings; 80 columns; OK; sorted by timekeeper; then the
# final pause and N at the delete question (the list is kept).
printf 's<ENTER>%s/list.txt<ENTER><ENTER><ENTER><ENTER>n<ENTER><ENTER>2<ENTER>x' "$work" \
  > "$work/keys"
printf 'n<ENTER>' >> "$work/keys"

list() {  # settings file, label
  /usr/bin/time -f "%e %M" -o "$work/time" \
    "$bin" --settings "$1" --choice 1 --keys "$work/keys" > /dev/null
  read -r seconds kib < "$work/time"
  local count
  count=$(head -c 7 "$3" | tr -d ' ')
  echo "fee entry verification list, $2: $count entries, $(wc -l < "$work/LIST.TXT") lines," \
    "$seconds s, peak $kib KiB"
}

terminal=$(setting TerminalNumber)
own="${data}qvfver$(printf '%02d' $(( ${terminal:-1} % 100 ))).dta"
list "$settings" "the firm's own file" "$own"

# Every fee entry, in file order, mostly added, some changed or deleted; references wrap at
# 99999. Record numbers are MBF doubles: (2^55 + m) x 2^(E - 184), E = 128 + bit length.
fees=$(head -c 24 "${data}qvclient.key" | tail -c 8 | tr -d ' ')
perl -e '
  my ($n) = @ARGV;
  binmode STDOUT;
  print sprintf("%7d", $n), " " x 7;
  for my $i (1 .. $n) {
    my $bits = length(sprintf("%b", $i));
    my $m = ($i << (56 - $bits)) & ((1 << 55) - 1);
    my $kind = $i % 50 == 0 ? "D" : $i % 7 == 0 ? "C" : "A";
    print $kind, sprintf("%05d", $i % 100000), substr(pack("Q<", $m), 0, 7), chr(128 + $bits);
  }' "$fees" > "$big"
sed 's/^TerminalNumber[[:space:]]*=.*/TerminalNumber = 98/' "$settings" > "$work/terminal98.ini"
list "$work/terminal98.ini" "every fee entry" "$big"
