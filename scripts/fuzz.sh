#!/usr/bin/env bash
# Builds the fuzzing targets of tests/fuzz with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are the test build's job), and runs each for FUZZ_SECONDS
# (default 30) from its seeds, FUZZ_JOBS of them at once (default: half the cores, at least two;
# each target is one process on one core).
# Arguments: the targets to run (all by default), such as SceneFileFuzz.
# A crash leaves its input in build/fuzz/findings/<target>/ and fails the run. Each target's
# inputs a second go to build/fuzz/<target>.log ("stat::average_exec_per_sec").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
seconds="${FUZZ_SECONDS:-30}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*Fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DROADGUNNER_FUZZ=ON -DROADGUNNER_SANITIZE=ON -DROADGUNNER_WERROR=OFF -DROADGUNNER_TESTS=OFF \
  -DROADGUNNER_BENCH=OFF -DROADGUNNER_SDL=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]}"
# The database targets write a file each run: memory is faster than a disk.
# Each target's folders go in one of the run's own, removed at its end.
base="${TMPDIR:-}"
if [ -z "$base" ] && [ -w /dev/shm ]; then base=/dev/shm; fi
TMPDIR=$(mktemp -d "${base:-/tmp}/roadgunner-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
jobs="${FUZZ_JOBS:-$(( $(nproc) / 2 ))}"
if [ "$jobs" -lt 2 ]; then jobs=2; fi
# One target, its log in build/fuzz/<target>.log; its exit status is the fuzzer's.
run() {
  local t=$1
  # The seeds stay as they are; what the fuzzer learns goes to a corpus of the build.
  local corpus="build/fuzz/corpus/$t" findings="build/fuzz/findings/$t"
  mkdir -p "$corpus" "$findings"
  local extra=() asan="${ASAN_OPTIONS:-}"
  # A target whose inputs are a language of their own has the words of it.
  if [ -f "tests/fuzz/dicts/$t.dict" ]; then extra+=(-dict="tests/fuzz/dicts/$t.dict"); fi
  # SDL_image (2.6) keeps the 16 bytes of an SVG it parsed but cannot size, once for each such
  # file: not the game's to mend, and every other fault still stops the run. Neither after each
  # input nor at the exit.
  if [[ "$t" == Sdl* ]]; then
    extra+=(-detect_leaks=0)
    asan="${asan:+$asan:}detect_leaks=0"
  fi
  ASAN_OPTIONS="$asan" "build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    "${extra[@]}" -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" \
    "tests/fuzz/seeds/$t" >"build/fuzz/$t.log" 2>&1
}
report() {
  local t=$1 status=$2
  if [ "$status" -ne 0 ]; then
    tail -40 "build/fuzz/$t.log"
    failed+=("$t")
  else
    echo "fuzz: $t: $(grep -E "^stat::number_of_executed_units" "build/fuzz/$t.log" |
      awk '{print $2}') inputs, $(grep -E "^stat::average_exec_per_sec" "build/fuzz/$t.log" |
      awk '{print $2}') a second"
  fi
}
echo "fuzz: ${#targets[@]} targets for ${seconds}s each, $jobs at once"
failed=()
declare -A running=()
for t in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do
    status=0
    wait -n -p done "${!running[@]}" || status=$?
    report "${running[$done]}" "$status"
    unset "running[$done]"
  done
  run "$t" &
  running[$!]=$t
done
while [ ${#running[@]} -gt 0 ]; do
  status=0
  wait -n -p done "${!running[@]}" || status=$?
  report "${running[$done]}" "$status"
  unset "running[$done]"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in build/fuzz/findings/)"
  exit 1
fi
