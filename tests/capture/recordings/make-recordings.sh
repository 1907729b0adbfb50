#!/usr/bin/env bash
# Makes the recordings the capture tests play, with the project's own modem
# tool: tests/capture/recordings/make-recordings.sh [PATH/TO/sonvale-modem]
# (default: build/sonvale-modem of this tree). Same tool, same files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
modem="${1:-$here/../../../build/sonvale-modem}"

# A station calls CQ and gives its locator: BPSK31 at 1000 Hz, 15 dB SNR in
# 3000 Hz, as heard on a quiet band.
printf 'CQ CQ DE G4ABC G4ABC\nLOC IO91WB\nK\n' |
  "$modem" encode --mode bpsk --freq 1000 --snr 15 --seed 7 - "$here/cq-de-g4abc-loc-io91wb.wav"
