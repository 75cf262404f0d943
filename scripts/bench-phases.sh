#!/usr/bin/env bash
# Each phase's share of the battle frame at 2,000 and 10,000 and its growth, from perf samples
# of REPS runs of each (default 3); CORE=K pins. See tools/bench.py.
exec python3 "$(dirname "$0")/../tools/bench.py" phases "$@"
