#!/bin/sh
# Packets copied whole by a receiver started OFFSET Hz off a station's
# carrier, from -10 to +10 Hz in 0.5 Hz steps: one station (the receiver
# at 1600 Hz, the carrier moved), SNR 15 dB, one over holding two APRS
# packets four line ends apart, SEEDS recordings a point, BPSK31 and QPSK31
# (USB). A packet counts at the end of a line (the gateway drops what comes
# before its source callsign). Usage:
#   scripts/offset-sweep.sh [MODEM] [SEEDS] [AFC_LIMIT]
set -eu
modem=${1:-build/sonvale-modem}
seeds=${2:-6}
afc=${3:-50}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '\nG4CCC>APRS:>third at 160 s\n\n\n\nG4CCC>APRS:>again at 1600\n' >"$dir/two.txt"
printf 'offset Hz |  BPSK31 | QPSK31   (packets copied whole of %d)\n' $((2 * seeds))
for tenths in $(seq -100 5 100); do
    offset=$(awk "BEGIN{printf \"%.1f\", $tenths / 10}")
    line=$(printf '%9s |' "$offset")
    for mode in bpsk qpsk-usb; do
        whole=0
        s=1
        while [ "$s" -le "$seeds" ]; do
            "$modem" encode --mode "$mode" --freq 1600 --offset "$offset" --snr 15 --seed "$s" \
                "$dir/two.txt" "$dir/r.wav"
            n=$("$modem" decode --mode "$mode" --freq 1600 --afc-limit "$afc" "$dir/r.wav" |
                grep -c -e 'G4CCC>APRS:>third at 160 s$' -e 'G4CCC>APRS:>again at 1600$' || true)
            whole=$((whole + n))
            s=$((s + 1))
        done
        line="$line $(printf '%7d' "$whole") |"
    done
    echo "$line"
done
