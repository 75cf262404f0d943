#!/usr/bin/env bash
# How the battle frame scales from 2,000 to 10,000 bikes and shots: runs BM_BattleFrame/2000 and
# /10000 REPS times (default 5) in the release benchmarks and prints, for the wall time and the
# frame's own thread time, the median over the runs of each case's p50 and p99 and their ratios,
# against the goals (10,000 at most 5.5 times 2,000 on both; the 2,000 p99 under 0.6 ms).
# BASELINE=path/to/another/roadgunner_bench runs that build too, each run right after ours, so
# that both meet the same machine (its figures are printed the same way).
# Run it on a quiet machine: other work on the same cores and caches slows the larger case more.
# CORE=K runs every run on that core alone (as do the other benchmark scripts).
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-5}
baseline=${BASELINE:-}
. scripts/bench-setup.sh
run() { run_battle "$1" 'BM_BattleFrame/(2000|10000)/' "$2"; }
for r in $(seq "$reps"); do
  run build/bench/roadgunner_bench "$dir/ours.$r.json"
  if [ -n "$baseline" ]; then run "$baseline" "$dir/baseline.$r.json"; fi
done
python3 - "$dir" <<'EOF'
import glob, json, os, statistics, sys

def load(kind):
    runs = {}
    for path in sorted(glob.glob(os.path.join(sys.argv[1], kind + ".*.json"))):
        for b in json.load(open(path))["benchmarks"]:
            runs.setdefault(b["name"].split("/")[1], []).append(b)
    return runs

def report(title, runs):
    def median(n, key):
        values = [r[key] for r in runs[n] if key in r]
        return statistics.median(values) if values else None
    print(f"{title}: {len(runs['2000'])} runs of each; medians over the runs, in microseconds")
    for clock, prefix in (("wall", ""), ("thread", "cpu_")):
        small = {q: median("2000", prefix + q + "_us") for q in ("p50", "p99")}
        large = {q: median("10000", prefix + q + "_us") for q in ("p50", "p99")}
        if None in small.values() or None in large.values():
            continue
        print(f"  {clock:6}  2000: p50 {small['p50']:6.0f}  p99 {small['p99']:6.0f}   "
              f"10000: p50 {large['p50']:6.0f}  p99 {large['p99']:6.0f}   "
              f"ratio p50 {large['p50'] / small['p50']:.2f}  p99 {large['p99'] / small['p99']:.2f}")
    small99 = median("2000", "p99_us")
    worst = max(median("10000", q) / median("2000", q) for q in ("p50_us", "p99_us"))
    print(f"  goals (wall): ratio at most 5.5: {'met' if worst <= 5.5 else 'not met'} "
          f"({worst:.2f}); 2000 p99 under 600 us: {'met' if small99 < 600 else 'not met'} "
          f"({small99:.0f})")

report("this build", load("ours"))
baseline = load("baseline")
if baseline:
    report("baseline", baseline)
EOF
