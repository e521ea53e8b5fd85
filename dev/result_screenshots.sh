#!/usr/bin/env bash
# Screenshots of the result window after a verify of a clean, a damaged and a fake check file:
# the real program on a virtual X display (Xvfb), driven with xdotool as a person would (the
# verify without the system cache, OK on the end box), the screen cropped to both windows.
#   dev/result_screenshots.sh [OUTPUT-FOLDER] [PROGRAM] [DISKTEST-CLI]
# OUTPUT-FOLDER defaults to docs/, the programs to those of build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top/docs}")
program=$(realpath "${2:-$top/build/shell/disktest}")
cli=$(realpath "${3:-$top/build/cli/disktest-cli}")
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "result_screenshots: $tool is missing" >&2; exit 1; }
done
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

block=65536
blocks=65536  # 4 GiB: a few seconds of reading without the cache
mkdir "$scratch/clean" "$scratch/damaged" "$scratch/fake"
(cd "$scratch/clean" && "$cli" write --size /4G >/dev/null 2>&1)
cp "$scratch/clean/Chkfl.txt" "$scratch/damaged/"
cp "$scratch/clean/Chkfl.txt" "$scratch/fake/"
# Damaged: three stretches zeroed, as a card that lost them gives them back.
for at in 12000 36000 36400; do
  dd if=/dev/zero of="$scratch/damaged/Chkfl.txt" bs=$block seek=$at count=40 conv=notrunc \
    status=none
done
# Fake: it holds half of what it announces, and the second half wrapped onto the first.
dd if="$scratch/clean/Chkfl.txt" of="$scratch/fake/Chkfl.txt" bs=$block skip=$((blocks / 2)) \
  count=$((blocks / 2)) conv=notrunc status=none

# The main window stands at 227, 224 (698 x 261); the result window opens on its right. With no
# window manager there are no frames, and the two windows are put on a plain desktop.
for case in clean damaged fake; do
  xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" bash -c '
    set -e
    cd "$1"
    QT_QPA_PLATFORM=xcb "$2" 2>/dev/null &
    app=$!
    xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null
    sleep 1
    xdotool mousemove 714 351 click 1   # NO_BUFFERING
    xdotool mousemove 870 382 click 1   # Seq_Read
    box=$(xdotool search --sync --onlyvisible --name "^Disk Read Test\$" | head -1)
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
    result=$(xdotool search --sync --onlyvisible --name "^disktest: result\$" | head -1)
    main=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
    sleep 2
    import -window "$main" "$1/main.png"
    import -window "$result" "$1/result.png"
    eval "$(xdotool getwindowgeometry --shell "$result")"
    margin=16
    width=$((X + WIDTH - 227 + 2 * margin)) height=$((Y + HEIGHT - 224 + 2 * margin))
    convert -size ${width}x${height} xc:"#5b6670" \
      "$1/main.png" -geometry +$margin+$margin -composite \
      "$1/result.png" -geometry +$((X - 227 + margin))+$((Y - 224 + margin)) -composite "$3"
    kill "$app"
    wait "$app" 2>/dev/null || true
  ' screenshot "$scratch/$case" "$program" "$out/result-$case.png"
  echo "result_screenshots: $out/result-$case.png"
done
