#!/usr/bin/env bash
# Builds the benchmarks in release (JOBS compile jobs, default all cores) and runs them;
# arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DROADGUNNER_TESTS=OFF -DROADGUNNER_BENCH=ON >/dev/null
cmake --build build/bench --target roadgunner_bench -j "${JOBS:-$(nproc)}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
exec build/bench/roadgunner_bench "$@"
