#!/usr/bin/env bash
# Whether this build's battle frame is faster than another's: BASELINE=path/to/roadgunner_bench
# scripts/bench-compare.sh [N] runs BM_BattleFrame/N (default 10000) of both builds REPS times
# (default 8), in pairs whose order alternates, and prints each run's p50 and the median over the
# pairs of this build's p50 and p99 against the baseline's. On a shared host the speed of a run
# follows its neighbours more than the build; two runs side by side meet about the same ones, so
# the ratio within a pair is steadier than either figure. CORE=K runs both builds on that core
# alone, so that they also meet the same core.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-10000}
reps=${REPS:-8}
baseline=${BASELINE:?BASELINE must name the other build\'s roadgunner_bench}
. scripts/bench-setup.sh
run() { run_battle "$1" "BM_BattleFrame/$n/" "$2"; }
for r in $(seq "$reps"); do
  if [ $((r % 2)) = 1 ]; then
    run build/bench/roadgunner_bench "$dir/ours.$r.json"
    run "$baseline" "$dir/baseline.$r.json"
  else
    run "$baseline" "$dir/baseline.$r.json"
    run build/bench/roadgunner_bench "$dir/ours.$r.json"
  fi
done
python3 - "$dir" "$reps" "$n" <<'EOF'
import json, os, statistics, sys
folder, reps, n = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def load(kind, r):
    (b,) = json.load(open(os.path.join(folder, f"{kind}.{r}.json")))["benchmarks"]
    return b

pairs = [(load("ours", r), load("baseline", r)) for r in range(1, reps + 1)]
for name, k in (("this build", 0), ("baseline", 1)):
    print(f"{name:10} p50 (us): " + " ".join(f"{p[k]['p50_us']:.0f}" for p in pairs))
for q in ("p50", "p99"):
    ratio = statistics.median(o[q + "_us"] / b[q + "_us"] for o, b in pairs)
    print(f"BM_BattleFrame/{n} {q}: this build / baseline, median over {reps} pairs: {ratio:.3f}")
EOF
