#!/usr/bin/env bash
# MXTLIST benchmark: two fee transaction file lists (detail, client then date, descriptions, saved
# to a file without form feeds) on a demo firm, the full one (work in process and updated
# entries) and a selective one (work in process only). Each runs twice: on scripted keys
# (--keys, no terminal) and in a real terminal (an 80x25 tmux pane, keys typed as a user types
# them). Beside each run, in the same run, the plain sequential I/O of the same bytes: reading
# the list's input files and writing as many bytes as the list wrote. Prints the times, the
# ratios and the peak memory.
# Usage: bash bench/translist.sh BUILD FIRM_DIR   (FIRM_DIR holds mirvalex.ini)
set -euo pipefail
build=${1:?build folder}
firm=${2:?firm folder}
here=$(cd "$(dirname "$0")" && pwd)
bin="$(cd "$build" && pwd)/bin/mxtlist"
firm=$(cd "$firm" && pwd)
settings="$firm/mirvalex.ini"

setting() { sed -n "s/^$1[[:space:]]*=[[:space:]]*//p" "$settings" | tail -1; }
data=$(setting DataDirectory)
[ -n "$data" ] || data="$firm/"
terminal=$(setting TerminalNumber)
suffix=$(printf '%02d' $(( ${terminal:-1} % 100 )))
report="${data}REPORT${suffix}.TXT"
inputs=("${data}qvclient.key" "${data}qvfee.dta" "${data}qvfdesc1.dta" "${data}qvtcode.dta"
        "${data}qvtcdesc.dta")
entries=$(head -c 24 "${data}qvclient.key" | tail -c 8 | tr -d ' ')
input_bytes=$(cat "${inputs[@]}" | wc -c)

work=$(mktemp -d /tmp/mxtlist-bench.XXXXXX)
socket="mxtlist-bench-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The keys of the full list; the selective one answers 1 (WIP) to the INCLUDE question.
keys_full=$(tr -d '\n' < "$here/translist_fee_list.keys")
keys_wip=${keys_full/1<ENTER>1<ENTER>1<ENTER>4<ENTER>/1<ENTER>1<ENTER>1<ENTER>1<ENTER>}

# Reading the inputs and writing $1 bytes: seconds.
plain_io() {
  local start end
  start=$(date +%s.%N)
  cat "${inputs[@]}" > /dev/null
  head -c "$1" /dev/zero > "$work/copy"
  end=$(date +%s.%N)
  rm -f "$work/copy"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# A run on scripted keys, from the start of the program to the last write of the report:
# "seconds peak_kib".
run_keys() {
  local start end
  printf '%s' "$1" > "$work/keys"
  start=$(date +%s.%N)
  (cd "$firm" && /usr/bin/time -f "%e %M" -o "$work/stats" "$bin" --settings "$settings" \
    --choice 1 --keys "$work/keys" > /dev/null) || true
  end=$(stat -c '%.9Y' "$report")
  awk -v a="$start" -v b="$end" -v m="$(tail -1 "$work/stats" | awk '{ print $2 }')" \
    'BEGIN { printf "%.3f %d", b - a, m }'
}

# A run in a tmux pane: the answers are typed once the first question shows; the list's time
# runs from the answer to "OK?" to the last write of the report. "seconds peak_kib".
run_terminal() {
  local tm=(tmux -L "$socket") args=() token start end
  "${tm[@]}" -f /dev/null new-session -d -x 80 -y 25 -s bench -c "$firm" \
    "TERM=tmux-256color LC_ALL=C.UTF-8 exec /usr/bin/time -f '%e %M' -o '$work/stats' '$bin' --settings '$settings' --choice 1"
  "${tm[@]}" set-option -t bench remain-on-exit on > /dev/null
  local rest="$1<ENTER>"
  while [[ "$rest" == *"<ENTER>"* ]]; do
    token=${rest%%<ENTER>*}
    rest=${rest#*<ENTER>}
    [ -n "$token" ] && args+=("$token")
    args+=(Enter)
  done
  # The keys end with the answers to OK? (which starts the list) and PRINT ANOTHER LIST, each
  # typed when its question shows.
  local n=${#args[@]}
  local answer_ok=${args[n - 4]} answer_another=${args[n - 2]}
  args=("${args[@]:0:n - 4}")
  until "${tm[@]}" capture-pane -p -t bench | grep -q 'SAVE TO A FILE'; do sleep 0.02; done
  "${tm[@]}" send-keys -t bench "${args[@]}"
  until "${tm[@]}" capture-pane -p -t bench | grep -q 'OK? (Y/N):'; do sleep 0.02; done
  start=$(date +%s.%N)
  "${tm[@]}" send-keys -t bench "$answer_ok" Enter
  until "${tm[@]}" capture-pane -p -t bench | grep -q 'PRINT ANOTHER LIST'; do sleep 0.02; done
  end=$(stat -c '%.9Y' "$report")
  "${tm[@]}" send-keys -t bench "$answer_another" Enter
  dead() { [ "$("${tm[@]}" display-message -p -t bench '#{pane_dead}')" = 1 ]; }
  until dead || "${tm[@]}" capture-pane -p -t bench | grep -q 'SELECT A FUNCTION'; do sleep 0.02; done
  dead || "${tm[@]}" send-keys -t bench q  # leave the menu the list returned to
  until dead; do sleep 0.02; done
  "${tm[@]}" kill-server
  awk -v a="$start" -v b="$end" -v m="$(tail -1 "$work/stats" | awk '{ print $2 }')" \
    'BEGIN { printf "%.3f %d", b - a, m }'
}

# One measurement: the list (run_keys or run_terminal) and the plain I/O right after it, three
# times; the round with the median ratio is printed. Timings on a busy machine vary widely.
measure_mode() {  # label runner keys target
  local rounds=() seconds kib plain
  for round in 1 2 3; do
    rm -f "$report"
    read -r seconds kib <<< "$("$2" "$3")"
    bytes=$(stat -c %s "$report")
    plain=$(plain_io "$bytes")
    rounds+=("$(awk -v t="$seconds" -v p="$plain" 'BEGIN { printf "%.4f", t / p }') $seconds $plain $kib")
  done
  printf '%s\n' "${rounds[@]}" | sort -n | sed -n 2p | awk -v label="$1" -v target="$4" '{
    printf "  %-9s %6.2f s  read+write %5.2f s  ratio %5.2f (target: %s or less)  peak %5.1f MiB\n",
      label, $2, $3, $1, target, $4 / 1024 }'
}

measure() {  # title keys target
  echo "$1"
  cat "${inputs[@]}" > /dev/null  # the same warm file cache for every run
  measure_mode "--keys" run_keys "$2" "$3"
  if command -v tmux > /dev/null; then
    measure_mode "terminal" run_terminal "$2" "$3"
  else
    echo "  terminal: not measured (tmux is not installed)"
  fi
  awk -v n="$entries" -v inb="$input_bytes" -v outb="$bytes" \
    'BEGIN { printf "  %d entries scanned, %.0f MB read, %.0f MB written\n", n, inb / 1e6, outb / 1e6 }'
  rm -f "$report"
}

measure "fee transaction file list, work in process and updated (the full list):" "$keys_full" 2
measure "fee transaction file list, work in process only (a selective list):" "$keys_wip" 3
