#!/usr/bin/env bash
# The demo on a built tree: scenarios/demo.cesim on a fresh device, its results in OUT, and
# what went where. `./run demo [OUT]` builds first and runs this from the repository root;
# the README's check of its samples runs it the same way.
# Usage: scenarios/demo.sh BUILD_DIR OUT
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scenarios/demo.sh BUILD_DIR OUT" >&2
  exit 2
fi
build_dir=$1
out=$2
mkdir -p "$out"
# This run's results only: an earlier run's, by the names the demo writes, go first.
rm -f "$out"/[0-9][0-9]_*.png "$out"/report.md "$out"/report-*.png "$out"/report-*.svg \
  "$out"/trace.txt "$out"/usb.pcap
status=0
started=$(date +%s.%N)
"$build_dir/cesim" --out "$out" --trace "$out/trace.txt" --pcap "$out/usb.pcap" \
  scenarios/demo.cesim || status=$?
ended=$(date +%s.%N)
device_ms=$(tail -n 1 "$out/trace.txt" 2>/dev/null | cut -f 1)
echo "In $out/:"
echo "  report.md           accuracy before and after calibration, the nine targets, the table"
echo "  report-*.png, .svg  where the touches land, before and after, and the table over the panel"
echo "  [0-9][0-9]_*.png    a screenshot of each new screen ($(ls "$out"/[0-9][0-9]_*.png 2>/dev/null | wc -l) files)"
echo "  trace.txt           the device trace"
echo "  usb.pcap            the USB capture (wireshark -X lua_script:tools/wireshark/utp.lua $out/usb.pcap)"
awk -v d="${device_ms:-0}" -v s="$started" -v e="$ended" \
  'BEGIN { printf "The demo covered %.1f s of device time in %.2f s of host time.\n", d / 1000, e - s }'
[ "$status" -eq 0 ] || echo "The demo stopped with status $status: see the message above." >&2
exit "$status"
