#!/usr/bin/env bash
# Sets everything up, checks the format, builds, and runs every test twice: in
# the normal build (build/) and in an AddressSanitizer +
# UndefinedBehaviorSanitizer build (build-asan/), so a memory error fails the
# run. Between the two, each fuzz target runs for a few seconds
# (scripts/fuzz.sh ci). Every build treats a warning as an error.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# The tree's format (.clang-format), before anything is built: a file out of
# it fails the run with its name and the command that mends it.
mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
format_log=$(mktemp)
if ! clang-format --dry-run -Werror "${sources[@]}" 2>"$format_log"; then
  echo "test.sh: the format check failed; files out of format (.clang-format):" >&2
  grep -oE '^[^:]+\.(cpp|h):' "$format_log" | tr -d ':' | sort -u | sed 's/^/  /' >&2
  echo "test.sh: mend them with: clang-format -i FILE..." >&2
  rm -f "$format_log"
  exit 1
fi
rm -f "$format_log"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVALE_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure --timeout 900)

bash scripts/fuzz.sh ci

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVALE_SANITIZE=ON -DSONVALE_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure --timeout 1800)
