#!/bin/bash
# Prints the running program's CPU use (percent of one core) and resident
# memory while it receives, measured from /proc over a minute.
#   tests/live/measure_receive.sh BUILD_DIR [extra sonvale arguments]
# Without extra arguments the program receives a noisy BPSK31 recording made
# by sonvale-modem (--rx-file); pass e.g. "--pulse" to use the sound card
# path of a private PulseAudio daemon instead.
set -euo pipefail
build=$(realpath "${1:?build directory}")
shift || true
work=$(mktemp -d)
trap 'kill ${pid:-} ${pulse:-} 2>/dev/null || true; rm -rf "$work"' EXIT

cp "$build/sonvale" "$work/"
printf '[SETUP]\r\nCALLSIGN=G4ABC\r\nSCAN=FALSE\r\nRX_FREQUENCY=1000\r\n\r\n[SERVER]\r\nPORT=%d\r\n' $((20000 + RANDOM % 10000)) > "$work/sonvale.INI"
for i in 1 2 3 4 5 6 7 8; do echo "G4ABC>APRS:!5130.00N/00010.00W-a position report heard in noise"; done > "$work/text.txt"
"$build/sonvale-modem" encode --snr 3 --freq 1000 "$work/text.txt" "$work/noisy.wav" >/dev/null

args=(--rx-file "$work/noisy.wav")
if [ "${1:-}" = "--pulse" ]; then
  cat > "$work/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$work/native
load-module module-null-sink sink_name=air rate=8000 channels=1
set-default-sink air
set-default-source air.monitor
PA
  HOME=$work XDG_RUNTIME_DIR=$work pulseaudio -n -F "$work/server.pa" --daemonize=no --exit-idle-time=-1 \
    --system=false --disallow-exit --use-pid-file=no >/dev/null 2>&1 &
  pulse=$!
  sleep 2
  export PULSE_SERVER=unix:$work/native
  args=()
fi

cd "$work"
QT_QPA_PLATFORM=offscreen ./sonvale "${args[@]}" 2>/dev/null &
pid=$!
sleep 5
ticks() { awk '{print $14 + $15}' /proc/$pid/stat; }
t0=$(ticks); s0=$(date +%s.%N)
sleep 60
t1=$(ticks); s1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
awk -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" \
  'BEGIN { printf "CPU while receiving: %.2f %% of one core over %.0f s\n", 100 * t / hz / (s1 - s0), s1 - s0 }'
grep -E 'VmRSS|VmHWM' /proc/$pid/status
