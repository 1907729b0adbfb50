#!/usr/bin/env bash
# Takes a picture of the main window, fed with a synthetic signal, on a
# virtual X display: scripts/screenshot.sh [FILE] (default screenshot.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshot.png}")"
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_ui
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/bench_ui" --screenshot "$out"
