#!/usr/bin/env bash
# How the battle frame scales from 2,000 to 10,000 bikes and shots: runs BM_BattleFrame/2000 and
# /10000 REPS times (default 5) in the release benchmarks and prints, for the wall time and the
# frame's own thread time, the median over the runs of each case's p50 and p99 and their ratios,
# against the goals (10,000 at most 5.5 times 2,000 on both; the 2,000 p99 under 0.6 ms).
# Run it on a quiet machine: other work on the same cores and caches slows the larger case more.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-5}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
scripts/bench.sh --benchmark_filter='BM_BattleFrame/(2000|10000)/' \
  --benchmark_repetitions="$reps" --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'EOF'
import json, statistics, sys

runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    n = b["name"].split("/")[1]
    runs.setdefault(n, []).append(b)

def median(n, key):
    return statistics.median(r[key] for r in runs[n])

print(f"{len(runs['2000'])} runs of each; medians over the runs, in microseconds")
for clock, prefix in (("wall", ""), ("thread", "cpu_")):
    small = {q: median("2000", prefix + q + "_us") for q in ("p50", "p99")}
    large = {q: median("10000", prefix + q + "_us") for q in ("p50", "p99")}
    print(f"{clock:6}  2000: p50 {small['p50']:7.0f}  p99 {small['p99']:7.0f}   "
          f"10000: p50 {large['p50']:7.0f}  p99 {large['p99']:7.0f}   "
          f"ratio p50 {large['p50'] / small['p50']:.2f}  p99 {large['p99'] / small['p99']:.2f}")
small99 = median("2000", "p99_us")
worst = max(median("10000", q) / median("2000", q) for q in ("p50_us", "p99_us"))
print(f"goals (wall): ratio at most 5.5: {'met' if worst <= 5.5 else 'not met'} ({worst:.2f}); "
      f"2000 p99 under 600 us: {'met' if small99 < 600 else 'not met'} ({small99:.0f})")
EOF
