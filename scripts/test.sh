#!/usr/bin/env bash
# Sets everything up, builds, and runs every test twice: in the normal build
# (build/) and in an AddressSanitizer + UndefinedBehaviorSanitizer build
# (build-asan/), so a memory error fails the run. Between the two, each fuzz
# target runs for a few seconds (scripts/fuzz.sh ci).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure --timeout 900)

bash scripts/fuzz.sh ci

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVALE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure --timeout 1800)
