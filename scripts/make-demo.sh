#!/usr/bin/env bash
# Creates the demo firm under DEMO_DIR once: its data files and its settings file mirvalex.ini.
set -euo pipefail
build=${1:-build}
demo=${2:-$build/demo}
if [ -f "$demo/mirvalex.ini" ]; then exit 0; fi
mkdir -p "$demo"
if [ -x "$build/bin/mxdemo" ]; then
  "$build/bin/mxdemo" "$demo" --size small
else
  # No demo generator yet: a minimal settings file and an empty data folder.
  dir=$(cd "$demo" && pwd)
  cat > "$demo/mirvalex.ini" <<INI
; Demo installation
FirmName = DEMONSTRATION LAW FIRM
DataDirectory = $dir/
ArchiveDirectory = $dir/
PrinterDevice = $dir/printer.out
INI
fi
