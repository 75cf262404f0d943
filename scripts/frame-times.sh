#!/usr/bin/env bash
# A real battle of SECONDS (default 20) in a window under Xvfb, on each drawing path, with the
# --stats line of each. See tools/bench.py.
exec python3 "$(dirname "$0")/../tools/bench.py" frame-times "$@"
