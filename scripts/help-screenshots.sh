#!/usr/bin/env bash
# Takes the pictures of the user guide (doc/sonvale-help/*.png) from the real
# program on a real X server: build/sonvale runs under Xvfb with automatic
# locator capture on, receiving the recording of a station that calls CQ and
# gives its locator, and the pictures are read from the X server (import), as
# a user would see the window. The signal is made by the project's own modem
# tool: the station at 1000 Hz, and a weaker one 450 Hz above it.
#
#   scripts/help-screenshots.sh [OUTPUT_FOLDER]   (default doc/sonvale-help)
#
# The programs are built first in the configured tree (BUILD_DIR, default
# build/), so the pictures always show the program as the sources have it: a
# picture taken by an old binary keeps that binary's faults in the guide.
# Needs xvfb-run, xdotool and ImageMagick (apt-get install xvfb xauth xdotool imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-doc/sonvale-help}")"
build="${BUILD_DIR:-build}"

fail() { echo "help-screenshots: $*" >&2; exit 1; }
for tool in xvfb-run xdotool import mogrify convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install xvfb xauth xdotool imagemagick)"
done
[ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || fail "$build is not a configured build tree (cmake -S . -B $build)"
cmake --build "$build" --target sonvale sonvale-modem >/dev/null || fail "the build failed"
mkdir -p "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build/sonvale" "$work/"
recording="$work/cq.wav"
printf 'CQ CQ DE G4ABC G4ABC\nLOC IO91WB\nNAME JOHN QTH LONDON\nHW CPY? PSE K\n' |
  "$build/sonvale-modem" encode --freq 1000 --snr 20 --interferer -3,450 - "$recording"
port=$((20000 + RANDOM % 10000))
printf '[SETUP]\r\nCALLSIGN=G4XYZ\r\nAUTO_CAPTURE=TRUE\r\nRX_FREQUENCY=1000\r\nTX_FREQUENCY=1000\r\nSCAN=FALSE\r\n\r\n[SERVER]\r\nPORT=%s\r\n' \
  "$port" >"$work/sonvale.INI"

cat >"$work/shoot.sh" <<'EOF'
set -euo pipefail
work="$1" out="$2" recording="$3" port="$4"
export QT_QPA_PLATFORM=xcb
"$work/sonvale" --rx-file "$recording" 2>"$work/stderr.txt" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null || true' EXIT

# A client, as an APRS program would connect; the picture is taken once the
# captured locator packet has reached it.
for _ in $(seq 50); do
  { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null && break
  sleep 0.2
done
IFS= read -r -t 60 -d $'\r' packet <&3
echo "client received: $packet"
sleep 3  # the station goes on: a waterfall full of signal

id="$(xdotool search --name '^Sonvale V' | head -1)"
eval "$(xdotool getwindowgeometry --shell "$id")"  # X, Y, WIDTH, HEIGHT
import -window "$id" "$work/window.png"

# The Options menu, opened from the keyboard as a user would.
xdotool windowfocus --sync "$id"
xdotool key --clearmodifiers alt+o
sleep 1
import -window root -crop "${WIDTH}x172+${X}+${Y}" +repage "$out/options-menu.png"
xdotool key Escape
EOF

xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/shoot.sh" "$work" "$out" "$recording" "$port"

# The window as the design lays it out: the crops below and the marks rely on
# it (client area 573 x 354 under the menu bar).
menu_height=18  # Qt's menu bar on a plain X server with the design's font
size="$(convert "$work/window.png" -format '%wx%h' info:)"
[ "$size" = "573x$((354 + menu_height))" ] || fail "the window is $size, not the design's 573x$((354 + menu_height))"

# The bottom frame stands in the window's own colour: a picture whose frame
# came out another colour (black where nothing was painted) is not taken.
# Points are client-area positions with nothing on them: the gap between the
# capture box and its button, the hidden TX lamp's place and the gap between
# the TX frequency's scroll bar and the RX frequency.
pixel() { convert "$work/window.png" -format "%[pixel:p{$1,$(($2 + menu_height))}]" info:; }
form="$(pixel 196 14)"
for point in "12 297" "512 317"; do
  read -r x y <<<"$point"
  seen="$(pixel "$x" "$y")"
  [ "$seen" = "$form" ] || fail "the bottom frame at $x,$y is $seen, not the window colour $form: the picture is damaged"
done

# Parts of the window the guide shows on their own.
convert "$work/window.png" -crop "573x$((30 + menu_height))+0+0" +repage "$out/capture.png"
convert "$work/window.png" -crop "573x117+0+$((237 + menu_height))" +repage "$out/waterfall.png"

# Numbered marks on the whole window, matching the list in the guide. Points
# are client-area positions; the canvas gets a white margin at the right and
# the bottom, where the marks of the crowded lower right stand beside their
# controls rather than over their captions.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
marks=(
  "1 14 15" "2 244 32" "3 470 32" "4 530 44"
  "5 24 263" "6 585 268" "7 12 300" "8 88 301"
  "9 400 295" "10 432 341" "11 474 280" "12 585 305"
  "13 482 363" "14 546 363"
)
draw=()
for mark in "${marks[@]}"; do
  read -r n x y <<<"$mark"
  y=$((y + menu_height))
  tx=$((x - 4)); [ "${#n}" -eq 2 ] && tx=$((x - 8))
  draw+=(-fill white -stroke red -strokewidth 2 -draw "circle $x,$y $((x + 9)),$y"
         -stroke none -fill black -draw "text $tx,$((y + 5)) '$n'")
done
convert "$work/window.png" -background white -gravity northwest -extent "$((573 + 24))x$((354 + menu_height + 22))" +gravity \
  -font "$font" -pointsize 12 "${draw[@]}" "$out/main-window.png"
echo "pictures in $out:"
ls -l "$out"
