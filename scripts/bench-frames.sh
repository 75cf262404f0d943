#!/usr/bin/env bash
# Every frame's time of BM_BattleFrame/N (default 10000) over RUNS runs (default 2), and whether
# the slow ones are the battle's or the machine's; CORE=K pins. See tools/bench.py.
exec python3 "$(dirname "$0")/../tools/bench.py" frames "$@"
