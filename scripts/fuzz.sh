#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs them.
#
#   scripts/fuzz.sh build            build every target
#   scripts/fuzz.sh run SECONDS      build, then run each target for SECONDS
#                                    on its corpus (fuzz/corpus/TARGET, grown
#                                    in build-fuzz/corpus/TARGET)
#   scripts/fuzz.sh ci               build, then a short bounded run of each
#                                    (what the test command does)
#
# A fault stops the run with the target's report and a crash file in
# build-fuzz/; make it a regression test before fixing it. JOBS=N sets the
# build's parallelism (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(fuzz_profile fuzz_client_stream fuzz_receiver fuzz_varicode fuzz_tx_queue
         fuzz_ax25 fuzz_kiss fuzz_agw fuzz_capture fuzz_rx_file)
what=${1:-build}
seconds=${2:-5}
[ "$what" = ci ] && seconds=${FUZZ_SECONDS:-5}

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (scripts/setup.sh installs it)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVALE_FUZZ=ON -DSONVALE_WERROR=ON >/dev/null
cmake --build build-fuzz --target fuzzers -j"${JOBS:-$(nproc)}"
[ "$what" = build ] && exit 0

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  echo "== $t: ${seconds} s"
  # Inputs up to 8 KB: a second of audio for the receiver, which repeats
  # short inputs itself.
  log=build-fuzz/$t.log
  status=0
  # Audio needs length from the start: without this libFuzzer would spend
  # minutes on inputs of a few samples.
  extra=()
  [ "$t" = fuzz_receiver ] && extra=(-len_control=0)
  "build-fuzz/fuzz/$t" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "${extra[@]}" \
      -artifact_prefix="build-fuzz/$t-" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  grep -E "^#[0-9]+[[:space:]]+DONE|ERROR|SUMMARY|property broken" "$log" | tail -n 3 || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzz.sh: $t found a fault (exit $status); see $log and build-fuzz/$t-*" >&2
    exit 1
  fi
done
echo "fuzz.sh: every target ran clean"
