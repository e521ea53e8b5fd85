#!/usr/bin/env bash
# Opens the disktest window on a virtual X display (Xvfb) and saves a PNG of its client area.
#   dev/screenshot.sh [OUTPUT.png] [PROGRAM]
# OUTPUT defaults to build/disktest-window.png, PROGRAM to build/shell/disktest. The window runs
# in an empty scratch folder, attended (no size given), so it starts no test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$top/build/disktest-window.png}")
program=$(realpath "${2:-$top/build/shell/disktest}")
[ -x "$program" ] || { echo "screenshot: no program at $program (build first)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# The window stands at 227, 224 with a client area of 698 x 261; with no window manager there is
# no frame, so the client area is exactly that part of the screen.
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" bash -c '
  QT_QPA_PLATFORM=xcb "$1" &
  app=$!
  sleep 3
  import -window root -crop 698x261+227+224 +repage "$2"
  kill "$app"
  wait "$app" 2>/dev/null || true
' screenshot "$program" "$output"
echo "screenshot: $output"
