#!/usr/bin/env bash
# Screenshots of the result window after a verify of a clean check file, of one that lost three
# stretches, and of one on a fake medium (the fault file system of the tests, announcing 2 GiB
# and holding 1 GiB, the rest wrapping): the real program on a virtual X display (Xvfb), driven
# with xdotool as a person would (OK on each end box), both windows put on a plain desktop.
#   dev/result_screenshots.sh [OUTPUT-FOLDER] [BUILD-FOLDER]
# OUTPUT-FOLDER defaults to docs/, BUILD-FOLDER (with the programs and tests) to build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top/docs}")
build=$(realpath "${2:-$top/build}")
program=$build/shell/disktest
cli=$build/cli/disktest-cli
fault_fs=$build/tests/faults/fault_fs
for tool in xvfb-run xdotool import convert fusermount3 "$program" "$cli" "$fault_fs"; do
  command -v "$tool" >/dev/null || { echo "result_screenshots: $tool is missing" >&2; exit 1; }
done
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'fusermount3 -u -z "$scratch/fake" 2>/dev/null || true; rm -rf "$scratch"' EXIT

block=65536
mkdir "$scratch/clean" "$scratch/damaged" "$scratch/fake"
# 4 GiB: a few seconds of reading without the cache.
(cd "$scratch/clean" && "$cli" write --size /4G >/dev/null 2>&1)
cp "$scratch/clean/Chkfl.txt" "$scratch/damaged/"
# Damaged: three stretches zeroed, as a medium that lost them gives them back.
for at in 12000 36000 36400; do
  dd if=/dev/zero of="$scratch/damaged/Chkfl.txt" bs=$block seek=$at count=40 conv=notrunc \
    status=none
done
# Fake: the window writes its check file there, then verifies it.
: >"$scratch/fake.img"
"$fault_fs" "$scratch/fake" --image "$scratch/fake.img" --name Chkfl.txt \
  --capacity $((2 << 30)) --store $((1 << 30)) --lose wrap 2>/dev/null &
until mountpoint -q "$scratch/fake"; do sleep 0.1; done

# The main window stands at 227, 224 (698 x 261), its check box NO_BUFFERING at 477, 119, its
# buttons Seq_Write at 476, 146, Seq_Read at 593, 146 and Stop at 540, 232; the result window
# opens on its right. With no window manager there are no frames.
for case in clean damaged fake; do
  # shellcheck disable=SC2016 # the inner script's own variables
  xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" bash -c '
    set -e
    folder=$1 case=$2
    click() { xdotool mousemove $((227 + $1)) $((224 + $2)) click 1; }
    answer() {  # the end box of caption $1
      xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null
      sleep 0.5
      xdotool key Return
    }
    cd "$folder"
    QT_QPA_PLATFORM=xcb "$3" 2>/dev/null &
    app=$!
    xdotool search --sync --onlyvisible --name "^$folder\$" >/dev/null
    sleep 1
    if [ "$case" = fake ]; then
      click 530 158  # Seq_Write
      answer "Disk Write Test"
      xdotool search --sync --onlyvisible --name "^disktest: result\$" >/dev/null
      click 592 244  # Stop, which unlocks the buttons
    else
      click 487 127  # NO_BUFFERING
    fi
    click 646 158  # Seq_Read
    answer "Disk Read Test"
    sleep 3
    result=$(xdotool search --sync --onlyvisible --name "^disktest: result\$" | head -1)
    main=$(xdotool search --onlyvisible --name "^$folder\$" | head -1)
    import -window "$main" "$folder.main.png"
    import -window "$result" "$folder.result.png"
    eval "$(xdotool getwindowgeometry --shell "$result")"
    margin=16
    width=$((X + WIDTH - 227 + 2 * margin)) height=$((Y + HEIGHT - 224 + 2 * margin))
    convert -size ${width}x${height} xc:"#5b6670" \
      "$folder.main.png" -geometry +$margin+$margin -composite \
      "$folder.result.png" -geometry +$((X - 227 + margin))+$((Y - 224 + margin)) -composite "$4"
    kill "$app"
    wait "$app" 2>/dev/null || true
  ' screenshot "$scratch/$case" "$case" "$program" "$out/result-$case.png"
  echo "result_screenshots: $out/result-$case.png"
done
