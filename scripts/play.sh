#!/usr/bin/env bash
# Builds the release game and starts it; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DROADGUNNER_TESTS=OFF -DROADGUNNER_BENCH=OFF >/dev/null
cmake --build build/release --target roadgunner -j "$(nproc)"
exec build/release/roadgunner "$@"
