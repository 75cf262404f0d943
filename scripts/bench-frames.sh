#!/usr/bin/env bash
# Whether the slow frames of BM_BattleFrame/N (default 10000) come from the battle or from the
# machine: runs it RUNS times (default 2) in the release benchmarks, keeping every frame's time,
# and prints for each run the p50, the p99 and the range of the mean and of the median over each
# 150 frames (a slow stretch moves both; a few slow frames move only the mean) and what the host
# took of the run (time stolen from the machine, forced switches), then how many of the slowest
# 2 % of frames the runs share. The battle replays exactly, so slow frames that it makes recur at
# the same places; slow frames of a busy machine do not. CORE=K runs them on that core alone.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-10000}
runs=${RUNS:-2}
. scripts/bench-setup.sh
for r in $(seq "$runs"); do
  mkdir -p "$dir/$r"
  ROADGUNNER_BENCH_FRAMES="$dir/$r" run_battle build/bench/roadgunner_bench \
    "BM_BattleFrame/$n/" "$dir/$r.json" "$dir/$r.host"
done
python3 - "$dir" "$runs" <<'PY'
import glob, os, statistics, sys
folder, runs = sys.argv[1], int(sys.argv[2])
frames = []
for r in range(1, runs + 1):
    (path,) = glob.glob(os.path.join(folder, str(r), "*.txt"))
    frames.append([float(line) for line in open(path)])
slowest = []
for r, t in enumerate(frames, 1):
    ranked = sorted(t)
    def rank(q): return ranked[min(len(t) - 1, int(q * len(t)))]
    windows = [statistics.mean(t[i:i + 150]) for i in range(0, len(t) - 149, 150)]
    medians = [statistics.median(t[i:i + 150]) for i in range(0, len(t) - 149, 150)]
    print(f"run {r}: {len(t)} frames, p50 {rank(0.5):.0f} us, p99 {rank(0.99):.0f} us "
          f"({rank(0.99) / rank(0.5):.2f} times the p50), "
          f"mean over 150 frames {min(windows):.0f} to {max(windows):.0f} us, "
          f"median {min(medians):.0f} to {max(medians):.0f} us")
    stolen, switched = open(os.path.join(folder, f"{r}.host")).read().split()
    print(f"       the host stole {stolen} ms of the machine's time during the run, and switched "
          f"the run out {switched} times against its will")
    cut = rank(0.98)
    slowest.append({i for i, x in enumerate(t) if x >= cut})
shared = set.intersection(*slowest)
print(f"slowest 2 %: {len(slowest[0])} frames a run, {len(shared)} shared by every run")
PY
