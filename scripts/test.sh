#!/usr/bin/env bash
# Sets everything up, checks the format, builds, and runs every test in the
# normal build (build/); then each fuzz target for a few seconds
# (scripts/fuzz.sh ci); then every test again in an AddressSanitizer +
# UndefinedBehaviorSanitizer build (build-asan/), so a memory error fails the
# run; then the tests that cross threads (ctest label "threads") in a
# ThreadSanitizer build (build-tsan/), so a data race fails it. Every build
# treats a warning as an error. What each stage took is printed at the end.
#
# JOBS=N sets the build's parallelism (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

timings=()
stage_name=""
stage_start=$SECONDS
stage() {
  [ -n "$stage_name" ] && timings+=("$(printf '%5d s  %s' $((SECONDS - stage_start)) "$stage_name")")
  stage_name=$1
  stage_start=$SECONDS
  [ -n "$stage_name" ] && echo "== test.sh: $stage_name"
  return 0
}

report() {
  stage ""
  echo "test.sh: what each stage took:"
  printf '  %s\n' "${timings[@]}"
}
trap report EXIT

stage "format check"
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

stage "normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVALE_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
stage "normal tests"
(cd build && ctest --output-on-failure --timeout 900)

stage "fuzz build and ci runs"
bash scripts/fuzz.sh ci

stage "ASan + UBSan build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVALE_SANITIZE=ON -DSONVALE_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
stage "ASan + UBSan tests"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure --timeout 1800)

stage "TSan build"
# Only what the tests labelled "threads" run (tests/CMakeLists.txt).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVALE_TSAN=ON -DSONVALE_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target test_psk31 test_live
stage "TSan tests (label threads)"
(cd build-tsan && ctest -L threads --output-on-failure --timeout 1800)

stage ""
echo "test.sh: every stage passed"
