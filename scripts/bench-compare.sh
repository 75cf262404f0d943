#!/usr/bin/env bash
# This build's BM_BattleFrame/N (default 10000), or a benchmark named in full, against
# BASELINE=path/to/roadgunner_bench, in REPS pairs (default 8); CORE=K pins. See tools/bench.py.
exec python3 "$(dirname "$0")/../tools/bench.py" compare "$@"
