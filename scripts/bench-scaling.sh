#!/usr/bin/env bash
# BM_BattleFrame/2000 and /10000 over REPS runs (default 5) against the scaling goals, and
# BASELINE's beside them when given; CORE=K pins. See tools/bench.py.
exec python3 "$(dirname "$0")/../tools/bench.py" scaling "$@"
