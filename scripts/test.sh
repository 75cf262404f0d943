#!/usr/bin/env bash
# Builds the tests with AddressSanitizer, UndefinedBehaviorSanitizer and -Werror, and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DROADGUNNER_SANITIZE=ON -DROADGUNNER_WERROR=ON -DROADGUNNER_BENCH=OFF >/dev/null
cmake --build build/test -j "$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Test files live in the build tree, so that two checkouts testing at once keep apart.
export TEST_TMPDIR="$PWD/build/test/tmp"
rm -rf "$TEST_TMPDIR" && mkdir -p "$TEST_TMPDIR"
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
