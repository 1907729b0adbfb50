#!/usr/bin/env bash
# Takes pictures of the real program as a user sees it: the sonvale binary on
# a virtual X server (Xvfb, 1024x768) with the openbox window manager, receiving
# a recorded PSK31 signal, photographed from the X server itself (never a grab
# of Qt's own widgets, which shows what Qt meant to paint rather than what
# reached the screen).
#
#   scripts/screenshot.sh [FOLDER]      (default: screenshots/)
#
# Pictures: design.png (first start, design size), wider.png (1.5 times
# wider), maximised.png, setup.png (the setup dialog over the window) and
# design-fusion.png (design size, Fusion style forced, no window manager).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshots}")"
build="$(realpath -m "${BUILD_DIR:-build}")"

if [ -z "${SONVALE_SCREENSHOT_SESSION:-}" ]; then
  bash scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target sonvale sonvale-modem
  mkdir -p "$out"
  # The rest runs inside a private X server.
  exec env SONVALE_SCREENSHOT_SESSION=1 BUILD_DIR="$build" \
    xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$out"
fi

work="$(mktemp -d)"
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE

cp "$build/sonvale" "$work/sonvale"
cp doc/sonvale.HLP "$work/"
ini="$work/sonvale.INI"

# A live signal for the waterfall: APRS packets on the receive frequency
# (1200 Hz) in some noise.
printf '%s\r' \
  'G4ABC>APRS,WIDE1-1:!5130.00N/00010.00W-PSK31 gateway test' \
  'DL1XYZ>APRS::G4ABC    :hello from the other side{12' \
  'G4ABC>APRS:>listening on 14.103 MHz' \
  'PA3QRP>APRS:=5212.34N/00456.78E-QRP portable, 5 W' >"$work/text.txt"
"$build/sonvale-modem" encode --freq 1200 --snr 12 "$work/text.txt" "$work/signal.wav" >/dev/null

# Sets KEY=VALUE in [SETUP] of the profile (CR LF lines).
set_key() {
  sed -i "s/^$1=.*\r\$/$1=$2\r/" "$ini"
}
key() {
  sed -n "s/^$1=\(.*\)\r\$/\1/p" "$ini"
}

start_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  echo "openbox did not start" >&2
  return 1
}

# Waits for a visible window whose title matches $1 and prints its id.
wait_window() {
  for _ in $(seq 150); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "no window named $1 appeared" >&2
  return 1
}

# shot NAME [setup]: starts the program, lets it receive for a while, takes
# the picture (after opening the setup dialog when asked) and closes it.
shot() {
  (cd "$work" && exec ./sonvale --rx-file "$work/signal.wav" >>"$work/sonvale.log" 2>&1) &
  local pid=$!
  local window
  window="$(wait_window '^Sonvale V1')"
  sleep 14  # a few lines decoded, the waterfall full
  if [ "${2:-}" = setup ]; then
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    xdotool key alt+s
    wait_window '^Sonvale Setup$' >/dev/null
    sleep 1
  fi
  import -window root "$out/$1.png"
  echo "saved $out/$1.png"
  kill -TERM "$pid"
  wait "$pid" || true
}

start_openbox

# First start: centred at the design size; the close stores the geometry.
printf '[SERVER]\r\nPORT=0\r\n' >"$ini"
shot design
width="$(key WINDOW_WIDTH)"
height="$(key WINDOW_HEIGHT)"

# 1.5 times wider, kept on the screen (15 twips a pixel).
wide=$((width * 3 / 2))
set_key WINDOW_WIDTH "$wide"
set_key WINDOW_LEFT "$(((1024 * 15 - wide) / 2))"
shot wider

set_key WINDOW_MAXIMIZED TRUE
shot maximised

set_key WINDOW_MAXIMIZED FALSE
set_key WINDOW_WIDTH "$width"
set_key WINDOW_HEIGHT "$height"
set_key WINDOW_LEFT "$(((1024 * 15 - width) / 2))"
shot setup setup

# The Fusion style forced, on a bare X server.
kill "$wm_pid" 2>/dev/null || true
wait "$wm_pid" 2>/dev/null || true
wm_pid=""
QT_STYLE_OVERRIDE=Fusion shot design-fusion
