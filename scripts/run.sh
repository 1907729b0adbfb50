#!/usr/bin/env bash
# Sets everything up, builds into build/ and starts Sonvale. Arguments are
# passed to the program (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target sonvale sonvale-modem
exec ./build/sonvale "$@"
