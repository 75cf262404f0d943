#!/usr/bin/env bash
# Builds the fuzzing targets of tests/fuzz with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are the test build's job), and runs each for FUZZ_SECONDS
# (default 30) from its seeds.
# Arguments: the targets to run (all by default), such as SceneFileFuzz.
# A crash leaves its input in build/fuzz/findings/<target>/ and fails the run.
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
failed=()
for t in "${targets[@]}"; do
  # The seeds stay as they are; what the fuzzer learns goes to a corpus of the build.
  corpus="build/fuzz/corpus/$t"
  findings="build/fuzz/findings/$t"
  mkdir -p "$corpus" "$findings"
  extra=()
  asan="${ASAN_OPTIONS:-}"
  # A target whose inputs are a language of their own has the words of it.
  if [ -f "tests/fuzz/dicts/$t.dict" ]; then extra+=(-dict="tests/fuzz/dicts/$t.dict"); fi
  # SDL_image (2.6) keeps the 16 bytes of an SVG it parsed but cannot size, once for each such
  # file: not the game's to mend, and every other fault still stops the run. Neither after each
  # input nor at the exit.
  if [[ "$t" == Sdl* ]]; then
    extra+=(-detect_leaks=0)
    asan="${asan:+$asan:}detect_leaks=0"
  fi
  echo "fuzz: $t for ${seconds}s"
  if ! ASAN_OPTIONS="$asan" "build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${extra[@]}" \
      -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "tests/fuzz/seeds/$t" \
      >"build/fuzz/$t.log" 2>&1; then
    tail -40 "build/fuzz/$t.log"
    failed+=("$t")
  else
    grep -E "^stat::number_of_executed_units" "build/fuzz/$t.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in build/fuzz/findings/)"
  exit 1
fi
